// Upgrade locations: their camera and the design camera state's target.
#include "design/plot_upgrade_slot.h"

#include "platform/core/type_builder.h"
#include "presentation/camera_control.h"

namespace openhouse {

OPENHOUSE_REGISTER(PlotUpgradeSlot, Component) {
    r.Field("upgradeCamera", &PlotUpgradeSlot::upgradeCamera).Required();
    r.Operation("Show", &PlotUpgradeSlot::Show);
    r.Operation("Hide", &PlotUpgradeSlot::Hide);
    r.Operation("SetAsCameraTarget", &PlotUpgradeSlot::SetAsCameraTarget);
}

void PlotUpgradeSlot::Show() {
    if (VirtualCamera* cam = upgradeCamera.Get()) cam->SetEnabled(true);
}

void PlotUpgradeSlot::Hide() {
    if (VirtualCamera* cam = upgradeCamera.Get()) cam->SetEnabled(false);
}

void PlotUpgradeSlot::SetAsCameraTarget() {
    if (CameraControl* director = CameraControl::Instance())
        director->SetCameraFocus(CameraState::Design, upgradeCamera.Get());
}

}  // namespace openhouse
