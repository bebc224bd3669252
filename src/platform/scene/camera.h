// Virtual cameras and the camera brain that films the scene through the best of them.
//
//   houseCamera->SetEnabled(true);                       // or show its object
//   brain->defaultBlendStyle = BlendStyle::Cut;          // the next change is a hard cut
//   frame.view = CameraBrain::Main()->View();
//
// A VirtualCamera only describes a wanted view: its object's pose, or a follow target plus a
// world offset, optionally turned to look at a target. The brain shows the enabled camera of
// the highest priority (ties: the one enabled last) and, when that changes, blends from what
// it showed to the new camera with its default blend as it is at that moment: a cut, or an
// ease-in-out over defaultBlendDuration seconds of game time (so a pause freezes a blend).
// The engine ticks the main brain once per frame after the animators. No lens shifts, no
// dolly tracks, no damping, no collision: a camera follows its targets rigidly.
// Cameras and brains are plain scene components; neither owns the other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_builder.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

class Service;

struct CameraPose {
    Vec3 position;
    Quat rotation;              // looks along local +Z
    float fieldOfViewDeg = 50;  // vertical
};

class VirtualCamera final : public Component {
    OPENHOUSE_TYPE(VirtualCamera)
public:
    VirtualCamera();
    ~VirtualCamera() override;

    int32_t priority = 10;      // higher wins
    float fieldOfView = 50;     // vertical, degrees
    Handle<GameObject> follow;  // when set, the camera sits at follow's position + offset
    Handle<GameObject> lookAt;  // when set, the camera turns to face it
    Vec3 followOffset;          // world units

    CameraPose Pose() const;
    // Enabled, active in the hierarchy and woken: a candidate for the brain.
    bool IsCandidate() const { return enabledCalled && isActiveAndEnabled(); }
    uint64_t EnableOrder() const { return enableOrder_; }  // later enables are larger
    void OnEnable() override;

    static const std::vector<VirtualCamera*>& All();  // every live camera, enabled or not
    // The engine's: the registry of its cameras and brains, made before its scenes.
    static std::unique_ptr<Service> MakeService();

private:
    uint64_t enableOrder_ = 0;
};

enum class BlendStyle : int32_t { Cut, EaseInOut };
OPENHOUSE_DECLARE_ENUM(BlendStyle)

class CameraBrain final : public Component {
    OPENHOUSE_TYPE(CameraBrain)
public:
    CameraBrain();
    ~CameraBrain() override;

    BlendStyle defaultBlendStyle = BlendStyle::EaseInOut;
    float defaultBlendDuration = 2;  // seconds of game time
    float nearClip = 0.1f, farClip = 500;
    Color skyTop{0.45f, 0.70f, 0.95f, 1}, skyHorizon{0.85f, 0.92f, 0.98f, 1};
    // Cameras whose view is always left with a cut: a room far from the rest of the world
    // would otherwise blend through walls and trees on the way out.
    std::vector<Handle<VirtualCamera>> cutFrom;

    // The camera the brain would show now: highest priority among the candidates.
    static VirtualCamera* LiveCamera();
    // The camera taken at the last Tick, or null.
    VirtualCamera* ActiveCamera() const { return active_.Get(); }
    bool IsBlending() const { return blending_; }

    // Once per frame: takes a change of live camera with the default blend as it is now,
    // advances a running blend by deltaTime seconds and updates the view.
    void Tick(float deltaTime);
    // What to draw: the blended pose with this brain's clip planes and sky.
    RenderView View() const;
    CameraPose CurrentPose() const { return pose_; }

    // The first active and enabled brain, or null.
    static CameraBrain* Main();

private:
    Handle<VirtualCamera> active_;
    bool hasPose_ = false;
    CameraPose pose_;
    bool blending_ = false;
    CameraPose from_;
    float blendElapsed_ = 0, blendDuration_ = 0;  // seconds
};

}  // namespace openhouse
