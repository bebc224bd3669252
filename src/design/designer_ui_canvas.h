// The designer screen: the remaining design budget, the cart total and count, one item button
// per option of the current upgrade location, and the checkout button.
//
//   screen->Initialize(options);          // each time a location becomes current
//   item->OnButtonPressed();              // bound to the item's button: toggles its option
//   screen->OnCheckoutButtonPressed();    // bound to the checkout button
//
// A canvas of the registry (ui_canvas_manager.h). Item buttons are authored, a fixed number;
// a location with fewer options hides the buttons it does not use, so no button ever stands
// for an option of a location that is no longer current. The screen and its buttons listen
// to the options they are attached to; they own neither the options nor the labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/design_menu_selectable_item.h"
#include "design/slot.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class DesignerUICanvas final : public UICanvasElement {
    OPENHOUSE_TYPE(DesignerUICanvas)
public:
    std::vector<Handle<DesignMenuSelectableItem>> allSelectableItems;
    Handle<UILabel> totalBudgetText;
    Handle<UILabel> currentCartBudgetText;
    Handle<UILabel> itemsInCartText;
    Handle<Animator> itemsInCartAnimator;  // "Items" (int), "Item Changed" (trigger)
    Handle<UILabel> locationText;          // optional: the room being furnished
    std::vector<Slot*> activeSlots;
    std::vector<Slot*> attachedSlots;

    void Activate() override;
    void Deactivate() override;
    void Initialize(const std::vector<Slot*>& slots);
    void OnCheckoutButtonPressed();
    // The name of the location the screen is attached to, for its title.
    void ShowLocationName(const std::string& name);

    void SetNumItemsInCart(int32_t num);
    void UpdateCartBudget(int32_t amount);
    void UpdateBudgetText(int32_t amount);
    void RefreshAllButtons(Slot* slot, PlotUpgradeStatus status);
    void OnActivationStatusChanged(Slot* slot, bool status);
    // What the count label shows: the number of applied options at this location.
    int32_t ItemsInCartShown() const { return shownCount_; }

    void OnDestroy() override;

private:
    void DetachFromDesign();
    int32_t shownCount_ = 0;
};

}  // namespace openhouse
