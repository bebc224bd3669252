// DeveloperCamera: building and removing the free camera, and its overlay line.
#include "presentation/developer_camera.h"

#include "platform/core/type_builder.h"
#include "platform/engine/debug_view.h"
#include "platform/engine/engine.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

namespace openhouse {

OPENHOUSE_REGISTER(DeveloperCamera, Component) {
    r.Field("flyCameraPrefab", &DeveloperCamera::flyCameraPrefab).Required();
    r.Field("toggleKey", &DeveloperCamera::toggleKey);
    r.Operation("Toggle", &DeveloperCamera::Toggle);
}

namespace {
// One handle shared by Awake and the overlay hook. The latest component to wake replaces the one
// before it.
Handle<DeveloperCamera>& Current() {
    static Handle<DeveloperCamera> current;
    return current;
}
}  // namespace

void DeveloperCamera::Awake() {
    Current() = this;
    // Once per process: the line reads whichever free camera the loaded scene has.
    static const bool hooked = [] {
        // The hook outlives any single component, so it captures nothing and looks the camera up
        // on each call. With no camera it returns an empty string.
        Engine::AddDebugHook([] {
            DeveloperCamera* d = Current().Get();
            if (!d) return std::string();
            return std::string("free camera (F2): ") + (d->IsFlying() ? "on" : "off") + "\n";
        });
        return true;
    }();
    (void)hooked;
}

void DeveloperCamera::Update() {
    if (DebugView::OverlayOpen() && Input::GetKeyDown(toggleKey)) Toggle();
}

void DeveloperCamera::Toggle() {
    if (flying_) {
        Land();
        return;
    }
    const Prefab* prefab = flyCameraPrefab.Get();
    if (!prefab) return;
    GameObject* fly = Instantiate(*prefab, gameObject());
    if (!fly) return;
    if (CameraBrain* brain = CameraBrain::Main()) {
        const CameraPose pose = brain->CurrentPose();
        fly->SetPosition(pose.position);
        fly->SetRotation(pose.rotation);
    }
    // Set only once the object exists, so a missing prefab or a failed Instantiate leaves the
    // state off and the next toggle tries again.
    flying_ = fly;
}

void DeveloperCamera::Land() {
    Destroy(flying_.Get());
    // Emptied here so IsFlying() reads false at once, whenever the destruction itself takes
    // effect.
    flying_.Reset();
    Input::SetCursorLock(CursorLockMode::None);
    Input::SetCursorVisible(true);
}

// A disabled component gets no Update, so the key could no longer end the flight. The test leaves
// the cursor alone when nothing was flying.
void DeveloperCamera::OnDisable() {
    if (flying_) Land();
}

}  // namespace openhouse
