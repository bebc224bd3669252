// Billboard: turning towards the main camera every frame.
#include "presentation/billboard.h"

#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(Billboard, Component) {}

void Billboard::Awake() {
    mainCamera = CameraBrain::Main();
}

void Billboard::Update() {
    CameraBrain* camera = mainCamera.Get();
    if (!camera) return;
    gameObject()->LookAt(camera->CurrentPose().position, -Vec3::Up());
}

}  // namespace openhouse
