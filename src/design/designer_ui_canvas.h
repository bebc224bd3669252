// The designer screen: the remaining design budget, the cart total and count, one item button
// per option of the current upgrade location, and the checkout button.
//
//   screen->Initialize(options);          // each time a location becomes current
//   screen->ShowLocation("Kitchen", 2, 3);  // its title: "Kitchen", "Room 2 of 3"
//   item->OnButtonPressed();              // bound to the item's button: toggles its option
//   screen->OnCheckoutButtonPressed();    // bound to the checkout button
//
// Beside the cart it shows what the budget left will be once the cart is paid, and a press
// that buys nothing gets a brief line saying why ("Over the budget left").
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
    Handle<UILabel> roomCountText;         // optional: the room's place, "Room 1 of 3"
    Handle<UILabel> afterCartText;         // optional: the budget left once the cart is paid
    Handle<UILabel> deniedText;            // optional: why the last press bought nothing
    Handle<Animator> noteAnimator;         // optional: "Denied" shows that line a moment
    std::vector<Slot*> activeSlots;
    std::vector<Slot*> attachedSlots;

    void Activate() override;
    void Deactivate() override;
    void Initialize(const std::vector<Slot*>& slots);
    void OnCheckoutButtonPressed();
    // The location the screen is attached to: its name, and its place among the house's
    // `count` locations counted from 1 (a count of 0 shows no place).
    void ShowLocation(const std::string& name, int32_t place, int32_t count);
    // The answer to a press on an option that cannot be afforded.
    void ShowDenied(Slot* slot);
    // Why an option that is not applied cannot be bought with `budget` left.
    static std::string WhyDenied(const Slot& slot, int64_t budget);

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
    void UpdateAfterCart();
    int32_t shownCount_ = 0;
};

}  // namespace openhouse
