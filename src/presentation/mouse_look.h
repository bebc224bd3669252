// Free look and fly movement for a camera or a character: the mouse turns, W A S D fly.
//
//   { "type": "MouseLook", "fields": { "lockCursor": "Locked", "sensitivity": [0.6, 0.6] } }
//
// Every frame the raw mouse axes ("Mouse X", "Mouse Y"), scaled by sensitivity x smoothing,
// are smoothed over about `smoothing` frames and added to the accumulated yaw and pitch
// (degrees) on top of the orientation the object had before its first frame. A range below
// 360 in clampInDegrees clamps that angle to +/- half of it; the pitch is clamped after it is
// applied, so a frame that crosses the bound still shows it and the clamp shows from the next.
// With a characterBody the yaw turns the body instead of this object. In each physics step the
// held keys accelerate a fly speed (scene units per step), damped and clamped, that moves the
// object along its own x and z axes. The cursor is hidden before the first frame and
// lockCursor is applied every frame; whoever turns the look off gives the cursor back.
#pragma once

#include "platform/core/object.h"
#include "platform/services/input.h"

namespace openhouse {

class MouseLook final : public Component {
    OPENHOUSE_TYPE(MouseLook)
public:
    Vec2 _mouseAbsolute;            // accumulated look, degrees (x: yaw, y: pitch)
    Vec2 _smoothMouse;              // last frame's smoothed movement
    Vec2 clampInDegrees{360, 180};  // full range of each angle; 360 or more: unclamped
    CursorLockMode lockCursor = CursorLockMode::None;
    Vec2 sensitivity{2, 2};
    Vec2 smoothing{3, 3};              // frames, roughly
    Vec2 targetDirection;              // starting Euler x and y of the object, degrees
    Vec2 targetCharacterDirection;     // the same of the body
    Handle<GameObject> characterBody;  // optional: takes the yaw
    float acceleration = 1;            // fly speed gained per second a key is held
    float maxSpeed = 5;                // clamp: maxSpeed x the step's duration, so units per second
    float dampingSpeed = 0.2f;         // share of the speed taken away per second, step by step
    Key fwdKey = Key::W, leftKey = Key::A, backKey = Key::S, rightKey = Key::D;
    float speedX = 0, speedZ = 0;  // scene units per physics step

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
};

}  // namespace openhouse
