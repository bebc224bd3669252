// The camera director's switching and its blend-restore routine.
#include "presentation/camera_control.h"

#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/type_builder.h"
#include "presentation/singleton.h"

namespace openhouse {

// Switches the view by enabling and disabling the virtual cameras listed in a table keyed by
// state, and adjusts the brain's default blend around a switch. The single-state overload first
// applies a cut or a one-off duration, then passes the state on to the list overload, which does
// the enabling. The override is undone by a routine whose id is kept in cameraTransitionRoutine,
// so a newer switch can replace a pending restore. Awake has to record the authored duration
// before the first switch, because each restore returns to that value.
OPENHOUSE_REGISTER_ENUM(CameraState, "CameraState",
                        {{"InGame", 0},
                         {"FailGame", 1},
                         {"EndGame", 2},
                         {"PreGame", 3},
                         {"CustomerProfile", 4},
                         {"HouseSelect", 5},
                         {"Dialogue", 6},
                         {"Design", 7},
                         {"Realtor", 8}})

OPENHOUSE_REGISTER_RECORD(CameraDetails) {
    r.Field("associatedCameraState", &CameraDetails::associatedCameraState);
    r.Field("camera", &CameraDetails::camera).Required();
}

OPENHOUSE_REGISTER(CameraControl, Component) {
    r.Field("allDetails", &CameraControl::allDetails);
    r.Field("windLines", &CameraControl::windLines);
    r.Operation("SetWindLinesActivationStatus", &CameraControl::SetWindLinesActivationStatus);
}

const char* CameraStateName(CameraState s) {
    const char* n = EnumInfoOf<CameraState>().NameOf(static_cast<int32_t>(s));
    // A value with no registered name gives "?", so callers can append the result to a string
    // without a null check.
    return n ? n : "?";
}

CameraControl* CameraControl::Instance() {
    return Singleton<CameraControl>::Get();
}

void CameraControl::Awake() {
    // An instance that fails to register stops here, before it looks up a brain or switches any
    // camera.
    if (!Singleton<CameraControl>::Register(this)) return;
    brain = GetComponentInChildren<CameraBrain>(true);
    // Read before the call below, which hands this value to the restore routine.
    if (brain.Get()) defaultTransitionDuration = brain->defaultBlendDuration;
    SetCameraState(CameraState::InGame, true);
}

void CameraControl::SetCameraState(CameraState state, bool doCut,
                                   std::optional<float> transitionDuration) {
    Log::Info(std::string("Transition Camera: ") + CameraStateName(state));
    CameraBrain* b = brain.Get();
    if (doCut && b) b->defaultBlendStyle = BlendStyle::Cut;
    if (transitionDuration && b) b->defaultBlendDuration = *transitionDuration;
    if (doCut || transitionDuration) {
        // A restore still waiting from an earlier switch would otherwise run in the middle of this
        // one and put the old duration back too soon.
        if (cameraTransitionRoutine) StopRoutine(cameraTransitionRoutine);
        cameraTransitionRoutine = 0;
        cameraTransitionRoutine = StartRoutine(RevertCameraCut(defaultTransitionDuration));
    }
    SetCameraState(std::vector<CameraState>{state});
}

// Every entry with a usable camera is set on or off, so several states can be live together and an
// empty list turns the whole table off.
void CameraControl::SetCameraState(const std::vector<CameraState>& states) {
    for (auto& d : allDetails) {
        VirtualCamera* cam = d.camera.Get();
        if (!cam) continue;
        bool on = false;
        for (CameraState s : states) on = on || s == d.associatedCameraState;
        cam->SetEnabled(on);
    }
}

// The first matching entry decides; the result is null when no entry matches or when that entry's
// camera is gone, so callers must check it.
VirtualCamera* CameraControl::GetCamera(CameraState state) const {
    for (auto& d : allDetails)
        if (d.associatedCameraState == state) return d.camera.Get();
    return nullptr;
}

// Changes only the table: the new camera is enabled or disabled by the next SetCameraState, and a
// replaced one keeps its present status because later switches no longer reach it.
void CameraControl::SetCameraFocus(CameraState state, VirtualCamera* camera) {
    for (auto& d : allDetails) {
        if (d.associatedCameraState == state) {
            d.camera = camera;
            return;
        }
    }
    CameraDetails d;
    d.associatedCameraState = state;
    d.camera = camera;
    allDetails.push_back(d);
}

void CameraControl::AttachToTruck(GameObject* target) {
    for (CameraState s : {CameraState::InGame, CameraState::PreGame, CameraState::EndGame}) {
        VirtualCamera* cam = GetCamera(s);
        if (!cam) {
            Log::Error(std::string("No camera for ") + CameraStateName(s) + " to attach");
            // One missing camera is logged and skipped so that the remaining states still get
            // their target.
            continue;
        }
        cam->follow = target;
        cam->lookAt = target;
    }
}

void CameraControl::SetWindLinesActivationStatus(bool status) {
    if (GameObject* w = windLines.Get()) w->SetActive(status);
}

// The first wait keeps the cut style in force until the frame ends. The brain is fetched again
// after each wait because it may have gone in the meantime.
Routine CameraControl::RevertCameraCut(float time) {
    co_await EndOfFrame{};
    if (CameraBrain* b = brain.Get()) b->defaultBlendStyle = BlendStyle::EaseInOut;
    co_await WaitForSeconds{time};
    if (CameraBrain* b = brain.Get()) b->defaultBlendDuration = defaultTransitionDuration;
    // Marks the restore as finished, so the next switch does not try to stop a routine that has
    // already ended.
    cameraTransitionRoutine = 0;
}

}  // namespace openhouse
