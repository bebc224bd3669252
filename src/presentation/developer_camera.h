// The developer overlay's free camera: with the overlay open (F1), F2 flies the scene with
// the mouse and W, A, S, D; F2 again gives the level's cameras back.
//
//   { "type": "DeveloperCamera", "fields": { "flyCameraPrefab": { "asset": "prefabs/dev/fly_camera"
//   } } }
//
// Turning it on builds the prefab (a VirtualCamera of a priority above the level's, with a
// MouseLook that locks the cursor) where the live view is, so nothing jumps; turning it off
// destroys it and frees and shows the cursor, and the brain goes back to the level's camera.
// The toggle key counts only while the overlay is open, so a player never meets it. The
// overlay shows whether it is on.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/asset.h"
#include "platform/services/input.h"

namespace openhouse {

class DeveloperCamera final : public Component {
    OPENHOUSE_TYPE(DeveloperCamera)
public:
    Handle<Prefab> flyCameraPrefab;  // authored, required
    Key toggleKey = Key::F2;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    bool IsFlying() const { return static_cast<bool>(flying_); }
    void Toggle();

private:
    void Land();
    Handle<GameObject> flying_;
};

}  // namespace openhouse
