// The designer screen: attaching to a location, the count, the money labels, checkout.
#include "design/designer_ui_canvas.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "design/interior_design_manager.h"
#include "platform/core/type_builder.h"
#include "presentation/money_converter.h"

namespace openhouse {

// Keeps the screen in step with one location's options and with the design manager's sums.
// Initialize does the rewiring: it drops the listeners on the former options, pairs buttons with
// options, then subscribes to the manager and pulls its present amounts. From then on activation
// reports drive the count, status reports make the buttons re-evaluate, and the two budget events
// rewrite the money labels. A label that is not set is skipped and the others are still written.
OPENHOUSE_REGISTER(DesignerUICanvas, UICanvasElement) {
    r.Field("allSelectableItems", &DesignerUICanvas::allSelectableItems).NonEmpty();
    r.Field("totalBudgetText", &DesignerUICanvas::totalBudgetText).Required();
    r.Field("currentCartBudgetText", &DesignerUICanvas::currentCartBudgetText).Required();
    r.Field("itemsInCartText", &DesignerUICanvas::itemsInCartText).Required();
    r.Field("itemsInCartAnimator", &DesignerUICanvas::itemsInCartAnimator).Required();
    r.Field("locationText", &DesignerUICanvas::locationText);
    r.Field("roomCountText", &DesignerUICanvas::roomCountText);
    r.Field("afterCartText", &DesignerUICanvas::afterCartText);
    r.Field("deniedText", &DesignerUICanvas::deniedText);
    r.Field("noteAnimator", &DesignerUICanvas::noteAnimator);
    r.Operation("OnCheckoutButtonPressed", &DesignerUICanvas::OnCheckoutButtonPressed);
}

void DesignerUICanvas::Activate() {
    gameObject()->SetActive(true);
}

void DesignerUICanvas::Deactivate() {
    gameObject()->SetActive(false);
}

// Buttons and options pair by index up to the shorter list. With 4 buttons and 3 options, shown is
// 3 and the button at index 3 is hidden; with 5 options the fifth gets neither a button nor a
// listener. The paired options must not be null, and must stay at their addresses while attached,
// since only pointers are kept.
void DesignerUICanvas::Initialize(const std::vector<Slot*>& slots) {
    activeSlots.clear();
    for (Slot* old : attachedSlots) {
        if (!old) continue;
        old->OnActivationStatusChanged.RemoveListener(this,
                                                      &DesignerUICanvas::OnActivationStatusChanged);
        old->OnSlotStatusChanged.RemoveListener(this, &DesignerUICanvas::RefreshAllButtons);
    }
    attachedSlots = slots;
    const size_t shown = std::min(allSelectableItems.size(), slots.size());
    for (size_t i = 0; i < allSelectableItems.size(); ++i) {
        DesignMenuSelectableItem* item = allSelectableItems[i].Get();
        if (!item) continue;
        if (i >= shown) {
            // A button beyond this location's options would stand for an option elsewhere.
            item->gameObject()->SetActive(false);
            continue;
        }
        Slot* option = slots[i];
        option->OnActivationStatusChanged.AddListener(this,
                                                      &DesignerUICanvas::OnActivationStatusChanged);
        option->OnSlotStatusChanged.AddListener(this, &DesignerUICanvas::RefreshAllButtons);
        item->Initialize(option);
        // The buttons are kept from one location to the next, so this listener may already be
        // there; removing it first keeps one press from being answered twice.
        item->OnDenied.RemoveListener(this, &DesignerUICanvas::ShowDenied);
        item->OnDenied.AddListener(this, &DesignerUICanvas::ShowDenied);
        item->gameObject()->SetActive(true);
    }
    SetNumItemsInCart(0);
    if (InteriorDesignManager* design = InteriorDesignManager::Current()) {
        design->OnBudgetChanged.RemoveListener(this, &DesignerUICanvas::UpdateBudgetText);
        design->OnBudgetChanged.AddListener(this, &DesignerUICanvas::UpdateBudgetText);
        design->OnCartBudgetChanged.RemoveListener(this, &DesignerUICanvas::UpdateCartBudget);
        design->OnCartBudgetChanged.AddListener(this, &DesignerUICanvas::UpdateCartBudget);
        UpdateCartBudget(design->BudgetInCart());
        UpdateBudgetText(design->Budget());
    }
}

// The number reaches the animator before the trigger, so a transition started by "Item Changed"
// sees the new value. The trigger is set even when the number is unchanged.
void DesignerUICanvas::SetNumItemsInCart(int32_t num) {
    shownCount_ = num;
    Animator* counter = itemsInCartAnimator.Get();
    if (counter) counter->SetInteger("Items", num);
    if (UILabel* label = itemsInCartText.Get()) label->SetText(std::to_string(num));
    if (counter) counter->SetTrigger("Item Changed");
}

void DesignerUICanvas::UpdateCartBudget(int32_t amount) {
    if (UILabel* label = currentCartBudgetText.Get())
        label->SetText(MoneyConverter::ReturnIdleMoneyString(amount, 1, "$"));
    UpdateAfterCart();
}

void DesignerUICanvas::UpdateBudgetText(int32_t amount) {
    if (UILabel* label = totalBudgetText.Get())
        label->SetText(MoneyConverter::ReturnIdleMoneyString(amount, 1, "$"));
    UpdateAfterCart();
}

// Runs after either amount changes, since the result depends on both. A budget of 10000 with 3500
// in the cart leaves 6500. The difference is taken in 64 bits and brought into 0..INT32_MAX before
// it is narrowed.
void DesignerUICanvas::UpdateAfterCart() {
    UILabel* label = afterCartText.Get();
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    if (!label || !design) return;
    // The cart never holds more than the budget; the floor only guards odd authored data.
    const int64_t left = std::max<int64_t>(0, design->Budget() - design->CartSum(std::nullopt));
    const auto shown = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
    label->SetText("Leaves " + MoneyConverter::ReturnIdleMoneyString(shown, 1, "$"));
}

// Treats activeSlots as a set, so a repeated report does not change the count. The push_back may
// invalidate `it`, but the erase needs the opposite status and so cannot follow it in the same
// call.
void DesignerUICanvas::OnActivationStatusChanged(Slot* slot, bool status) {
    auto it = std::find(activeSlots.begin(), activeSlots.end(), slot);
    if (status && it == activeSlots.end()) activeSlots.push_back(slot);
    if (!status && it != activeSlots.end()) activeSlots.erase(it);
    SetNumItemsInCart(static_cast<int32_t>(activeSlots.size()));
}

// The options share one budget and cart, so a change to one can alter whether the others are
// affordable. Only the screen's listener is lifted during a refresh; the button's own stays, which
// is how its marks receive the new status.
void DesignerUICanvas::RefreshAllButtons(Slot* /*slot*/, PlotUpgradeStatus /*status*/) {
    for (auto& handle : allSelectableItems) {
        DesignMenuSelectableItem* item = handle.Get();
        Slot* option = item ? item->AttachedSlot() : nullptr;
        if (!option) continue;
        // Detached while it reports, so the re-evaluation does not re-enter itself.
        option->OnSlotStatusChanged.RemoveListener(this, &DesignerUICanvas::RefreshAllButtons);
        option->RefreshButtonStatus();
        option->OnSlotStatusChanged.AddListener(this, &DesignerUICanvas::RefreshAllButtons);
    }
}

void DesignerUICanvas::OnCheckoutButtonPressed() {
    if (InteriorDesignManager* design = InteriorDesignManager::Current()) design->Checkout();
    SetNumItemsInCart(0);
}

void DesignerUICanvas::ShowLocation(const std::string& name, int32_t place, int32_t count) {
    if (UILabel* label = locationText.Get()) label->SetText(name);
    if (UILabel* label = roomCountText.Get())
        label->SetText(count > 0 ? "Room " + std::to_string(place) + " of " + std::to_string(count)
                                 : std::string());
}

// The cart does not reduce the budget until checkout. With a budget of 10000 and 7000 in the cart,
// an option at 12000 exceeds the budget itself, while one at 4000 fits the budget but not the 3000
// the cart leaves.
std::string DesignerUICanvas::WhyDenied(const Slot& slot, int64_t budget) {
    // Within the budget but not beside the cart: taking something out would make room.
    return slot.cost > budget ? "Over the budget left" : "Over what the cart leaves";
}

void DesignerUICanvas::ShowDenied(Slot* slot) {
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    if (!slot || !design) return;
    if (UILabel* label = deniedText.Get()) label->SetText(WhyDenied(*slot, design->Budget()));
    if (Animator* note = noteAnimator.Get()) note->SetTrigger("Denied");
}

// Undoes the two manager subscriptions made in Initialize, so that budget events no longer reach a
// screen being destroyed.
void DesignerUICanvas::DetachFromDesign() {
    if (InteriorDesignManager* design = InteriorDesignManager::Current()) {
        design->OnBudgetChanged.RemoveListener(this, &DesignerUICanvas::UpdateBudgetText);
        design->OnCartBudgetChanged.RemoveListener(this, &DesignerUICanvas::UpdateCartBudget);
    }
}

void DesignerUICanvas::OnDestroy() {
    DetachFromDesign();
}

}  // namespace openhouse
