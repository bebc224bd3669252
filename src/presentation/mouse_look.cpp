// MouseLook: the look every frame, the fly movement every physics step.
#include "presentation/mouse_look.h"

#include <algorithm>

#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Turns an object by accumulated mouse movement and flies it with held keys. Start records the
// orientation that the look is measured from, and Update rebuilds the rotation each frame from
// that orientation and the running angles in _mouseAbsolute. FixedUpdate separately keeps a speed
// per physics step and moves the object along the axes that Update has turned. Yaw goes either to
// the object itself or to a separate body, while pitch stays on the object.
OPENHOUSE_REGISTER(MouseLook, Component) {
    r.Field("clampInDegrees", &MouseLook::clampInDegrees);
    r.Field("lockCursor", &MouseLook::lockCursor);
    r.Field("sensitivity", &MouseLook::sensitivity);
    r.Field("smoothing", &MouseLook::smoothing);
    r.Field("characterBody", &MouseLook::characterBody);
    r.Field("acceleration", &MouseLook::acceleration);
    r.Field("maxSpeed", &MouseLook::maxSpeed);
    r.Field("dampingSpeed", &MouseLook::dampingSpeed);
    r.Field("fwdKey", &MouseLook::fwdKey);
    r.Field("leftKey", &MouseLook::leftKey);
    r.Field("backKey", &MouseLook::backKey);
    r.Field("rightKey", &MouseLook::rightKey);
}

namespace {
// Interpolation with the factor held to [0, 1], as the look and the damping expect: a
// smoothing of 0 or a long physics step jumps to the target instead of overshooting it.
float ClampedLerp(float from, float to, float t) {
    return Lerp(from, to, std::clamp(t, 0.0f, 1.0f));
}

// Roll is dropped here and rebuilt as 0 in Update, so an object that starts tilted sideways is
// levelled.
Vec2 EulerXY(const Quat& q) {
    const Vec3 e = q.EulerAngles();
    return {e.x, e.y};
}

// A negative range authored by mistake clamps to 0 rather than to an inverted interval.
float ClampToRange(float angle, float range) {
    const float half = std::max(range, 0.0f) * 0.5f;
    return std::clamp(angle, -half, half);
}
}  // namespace

void MouseLook::Start() {
    Input::SetCursorVisible(false);
    targetDirection = EulerXY(transform().localRotation);
    if (GameObject* body = characterBody.Get())
        targetCharacterDirection = EulerXY(body->transform().localRotation);
}

void MouseLook::Update() {
    Input::SetCursorLock(lockCursor);
    const Quat targetOrientation = Quat::Euler(targetDirection.x, targetDirection.y, 0);
    const Quat targetCharacterOrientation =
        Quat::Euler(targetCharacterDirection.x, targetCharacterDirection.y, 0);

    // Scaling by smoothing balances the division below. With sensitivity 2 and smoothing 3, one
    // frame of raw input 1 gives a delta of 6 and adds 2, then 1.33, then 0.89, approaching 6 in
    // total.
    const Vec2 delta{Input::GetAxisRaw("Mouse X") * sensitivity.x * smoothing.x,
                     Input::GetAxisRaw("Mouse Y") * sensitivity.y * smoothing.y};
    _smoothMouse.x = ClampedLerp(_smoothMouse.x, delta.x, 1.0f / smoothing.x);
    _smoothMouse.y = ClampedLerp(_smoothMouse.y, delta.y, 1.0f / smoothing.y);
    _mouseAbsolute = _mouseAbsolute + _smoothMouse;

    if (clampInDegrees.x < 360) _mouseAbsolute.x = ClampToRange(_mouseAbsolute.x, clampInDegrees.x);
    Transform& t = transform();
    // Assigned from the starting orientation, not added to last frame's rotation, so rounding
    // errors do not build up.
    t.localRotation = Quat::AngleAxis(-_mouseAbsolute.y, targetOrientation * Vec3::Right());
    // After the pitch above: the clamp shows from the next frame on.
    if (clampInDegrees.y < 360) _mouseAbsolute.y = ClampToRange(_mouseAbsolute.y, clampInDegrees.y);
    t.localRotation = t.localRotation * targetOrientation;

    if (GameObject* body = characterBody.Get()) {
        const Quat yaw = Quat::AngleAxis(_mouseAbsolute.x, body->Rotation() * Vec3::Up());
        body->transform().localRotation = yaw * targetCharacterOrientation;
    } else {
        // Must follow the pitch assignment, since Rotation() has to include it: this expresses
        // world up in the object's pitched space, so yaw turns about the vertical and adds no
        // roll.
        const Vec3 localUp = gameObject()->Rotation().Inverse() * Vec3::Up();
        t.localRotation = t.localRotation * Quat::AngleAxis(_mouseAbsolute.x, localUp);
    }
}

void MouseLook::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    // With acceleration 1 and a step of 0.02 s, a held key adds 0.02 per step; opposite keys held
    // together cancel out.
    if (Input::GetKey(rightKey)) speedX += acceleration * dt;
    if (Input::GetKey(leftKey)) speedX -= acceleration * dt;
    if (Input::GetKey(backKey)) speedZ -= acceleration * dt;
    if (Input::GetKey(fwdKey)) speedZ += acceleration * dt;

    speedX = ClampedLerp(speedX, 0, dampingSpeed * dt);
    speedZ = ClampedLerp(speedZ, 0, dampingSpeed * dt);

    // With maxSpeed 5 and a step of 0.02 s the limit is 0.1 units per step. The floor of 0 keeps a
    // negative maxSpeed from giving clamp reversed bounds, which is undefined.
    const float most = std::max(maxSpeed * dt, 0.0f);
    speedX = std::clamp(speedX, -most, most);
    speedZ = std::clamp(speedZ, -most, most);

    // The speeds are a local offset, so movement follows wherever the object now faces.
    gameObject()->SetPosition(gameObject()->TransformPoint({speedX, 0, speedZ}));
}

}  // namespace openhouse
