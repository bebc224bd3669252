// Keeps its object turned towards the main camera: flat cloud cards, labels that face the player.
//
//   { "type": "Billboard" }   // on the object to turn; nothing to author
//
// The main camera is the scene's camera brain, taken at creation: the object's forward axis
// (+Z) points at where the brain films from, with world down as the up hint, so the object's
// own +Y ends up pointing down and content meant to read upright is authored upside down in
// its space. Without a brain at creation it never turns.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/camera.h"

namespace openhouse {

class Billboard final : public Component {
    OPENHOUSE_TYPE(Billboard)
public:
    Handle<CameraBrain> mainCamera;

    void Awake() override;
    void Update() override;
};

}  // namespace openhouse
