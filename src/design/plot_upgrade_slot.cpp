// Upgrade locations: camera, the designer screen's options, one applied option per group.
#include "design/plot_upgrade_slot.h"

#include "design/designer_ui_canvas.h"
#include "design/interior_design_manager.h"
#include "houses/house.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "presentation/camera_control.h"
#include "presentation/ui_canvas_manager.h"

namespace openhouse {

// Presents one location of a house and keeps its choices exclusive within each group. Show turns
// on the camera, hands the screen pointers to the options, then listens to each option and has it
// report its status. When an option is applied, SetUpgrade takes back the others of its group. The
// screen, the listeners and the cart refer to elements of upgradeOptions by address, so that list
// must not be resized or reordered while they are in use.
OPENHOUSE_REGISTER(PlotUpgradeSlot, Component) {
    r.Field("upgradeCamera", &PlotUpgradeSlot::upgradeCamera).Required();
    r.Field("upgradeOptions", &PlotUpgradeSlot::upgradeOptions);
    r.Operation("Show", &PlotUpgradeSlot::Show);
    r.Operation("Hide", &PlotUpgradeSlot::Hide);
    r.Operation("SetAsCameraTarget", &PlotUpgradeSlot::SetAsCameraTarget);
}

// Only reports problems and leaves the options as they are. Valid indices run from 0 to one less
// than the number of materials, so a renderer with 2 accepts 0 and 1. An entry without a renderer
// skips the index check.
void PlotUpgradeSlot::Awake() {
    // What the options' application relies on, reported where a designer can act on it (the
    // loader refuses an Enable option without its Parent).
    const std::string where = "Upgrade location " + gameObject()->name + ": option ";
    for (const Slot& o : upgradeOptions) {
        if (o.slotAction != SlotAction::MaterialSwap) continue;
        if (!o.Material.Get() || o.Renderers.empty())
            Log::Error(where + o.Name + " needs a Material and Renderers to write it to");
        for (const RendererIndex& r : o.Renderers) {
            const MeshRenderer* renderer = r.Renderer.Get();
            if (renderer &&
                (r.Index < 0 || r.Index >= static_cast<int32_t>(renderer->sharedMaterials.size())))
                Log::Error(where + o.Name + ": material index " + std::to_string(r.Index) +
                           " lies outside its renderer's list");
        }
    }
}

void PlotUpgradeSlot::Show() {
    if (VirtualCamera* cam = upgradeCamera.Get()) cam->SetEnabled(true);
    std::vector<Slot*> options;
    options.reserve(upgradeOptions.size());
    for (Slot& option : upgradeOptions) options.push_back(&option);
    UICanvasManager* canvases = UICanvasManager::Instance();
    auto* screen = canvases ? canvases->GetCanvasOfType<DesignerUICanvas>() : nullptr;
    if (screen) {
        // The screen attaches before the loop below refreshes the options, so its buttons are
        // already listening when the statuses are reported.
        screen->Initialize(options);
        screen->ShowLocation(gameObject()->name, PlaceInHouse(), LocationsInHouse());
    }
    for (Slot* option : options) {
        // Shown again after a checkout: one listener per option, never two.
        option->OnActivationStatusChanged.RemoveListener(this, &PlotUpgradeSlot::SetUpgrade);
        option->OnActivationStatusChanged.AddListener(this, &PlotUpgradeSlot::SetUpgrade);
        option->RefreshButtonStatus();
    }
}

const House* PlotUpgradeSlot::ChosenHouse() {
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    return design ? design->ChosenHouse() : nullptr;
}

// Counts from 1, so the entry at index 2 is place 3. That leaves 0 free to mean that no house is
// chosen or that this location is not in its list.
int32_t PlotUpgradeSlot::PlaceInHouse() const {
    if (const House* house = ChosenHouse())
        for (size_t i = 0; i < house->upgradeSlots.size(); ++i)
            if (house->upgradeSlots[i].Get() == this) return static_cast<int32_t>(i) + 1;
    return 0;
}

// A place above 0 proves that there is a chosen house, which is why it is used without a null
// check. The 0 otherwise makes the screen leave the room count blank.
int32_t PlotUpgradeSlot::LocationsInHouse() const {
    return PlaceInHouse() > 0 ? ChosenHouse()->UpgradeCount() : 0;
}

// Turns off only the camera; applied options and their listeners stay.
void PlotUpgradeSlot::Hide() {
    if (VirtualCamera* cam = upgradeCamera.Get()) cam->SetEnabled(false);
}

void PlotUpgradeSlot::SetAsCameraTarget() {
    if (CameraControl* director = CameraControl::Instance())
        director->SetCameraFocus(CameraState::Design, upgradeCamera.Get());
}

// Reports of an option being taken back end at the first check, so deactivating the others cannot
// set off another round here. Options are told apart by address, which works because the reported
// slot is itself an element of upgradeOptions. Applying one of two options in a group deactivates
// the other and leaves different groups alone.
void PlotUpgradeSlot::SetUpgrade(Slot* slot, bool status) {
    if (!status || !slot) return;
    for (Slot& other : upgradeOptions)
        if (&other != slot && other.AssociatedGroup == slot->AssociatedGroup)
            other.Deactivate(true);
}

}  // namespace openhouse
