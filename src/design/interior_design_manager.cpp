// The design budget and cart: sums, checkout, the walk through the locations.
#include "design/interior_design_manager.h"

#include <algorithm>
#include <limits>

#include "design/design_upgrade.h"
#include "design/designer_ui_canvas.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_select.h"
#include "houses/plot.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"
#include "platform/services/trace.h"
#include "presentation/ui_canvas_manager.h"

namespace openhouse {

// Holds the money side of furnishing a house. OpenInteriorDecorator takes the budget from the
// chosen house and resets its plot; after that, options enter and leave the cart without touching
// the budget. Checkout turns the cart's sum into spending, empties the cart and advances the plot,
// and the level moves to its next state when the plot reports that it is done. Listeners learn of
// new amounts through the two events, which carry the value itself.
OPENHOUSE_REGISTER(InteriorDesignManager, Component) {
    r.PlaysSound("checkout");
    r.Field("houseSelect", &InteriorDesignManager::houseSelect).Required();
    r.Field("upgradeDictionary", &InteriorDesignManager::upgradeDictionary);
    r.Field("startingBudget", &InteriorDesignManager::startingBudget);
    r.Field("budgetInCart", &InteriorDesignManager::budgetInCart);
    r.Operation("OpenInteriorDecorator", &InteriorDesignManager::OpenInteriorDecorator);
    r.Operation("Checkout", &InteriorDesignManager::Checkout);
    r.Operation("Advance", &InteriorDesignManager::Advance);
    r.Operation("CloseInteriorDecorator", &InteriorDesignManager::CloseInteriorDecorator);
}

namespace {
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

void InteriorDesignManager::SetBudget(int32_t value) {
    budget_ = std::max<int32_t>(0, value);
    OnBudgetChanged.Invoke(budget_);
}

// Leaving out a group gives the cart's cost without the option that a new one would replace. With
// 3000 in one group and 2000 in another, ignoring the first gives 2000 and ignoring none gives
// 5000. Entries are read without a null check, so ItemsInCart must hold no null; AddItemToCart
// turns null away.
int64_t InteriorDesignManager::CartSum(std::optional<SlotGroup> groupToIgnore) const {
    int64_t sum = 0;
    for (const Slot* item : ItemsInCart)
        if (!groupToIgnore || item->AssociatedGroup != *groupToIgnore) sum += item->cost;
    return sum;
}

int32_t InteriorDesignManager::GetBudgetInCart(std::optional<SlotGroup> groupToIgnore) const {
    return Saturate(CartSum(groupToIgnore));
}

// Both values are converted before dividing, since whole-number division would turn 7000 of 10000
// into 0 instead of 0.7.
float InteriorDesignManager::PercentBudgetSpent() const {
    return static_cast<float>(totalBudgetSpent_) / static_cast<float>(startingBudget);
}

// Duplicates are not filtered: an item added twice is charged twice. The traced sum skips the
// item's whole group, the new entry included, then adds its cost once. Replacing a 3000 option
// with a 5000 one beside 2000 from another group traces 7000.
void InteriorDesignManager::AddItemToCart(Slot* item) {
    if (!item) return;
    ItemsInCart.push_back(item);
    // The cart as it stands once the item has displaced the applied option of its group.
    const int64_t cart = CartSum(item->AssociatedGroup) + item->cost;
    Trace::Write("purchase", {{"cost", item->cost}, {"budget", Budget()}, {"cart", cart}});
    // This is the full sum, so a replaced option still counts here until it is removed, and that
    // removal raises the event again.
    OnCartBudgetChanged.Invoke(BudgetInCart());
}

// Takes out the first match only, and reports the total even when the item was not in the cart.
void InteriorDesignManager::RemoveItemFromCart(Slot* item) {
    auto it = std::find(ItemsInCart.begin(), ItemsInCart.end(), item);
    if (it != ItemsInCart.end()) ItemsInCart.erase(it);
    OnCartBudgetChanged.Invoke(BudgetInCart());
}

InteriorDesignManager* InteriorDesignManager::Current() {
    GameManager* level = GameManager::Instance();
    return level ? level->designManager.Get() : nullptr;
}

House* InteriorDesignManager::ChosenHouse() const {
    HouseSelect* select = houseSelect.Get();
    Plot* plot = select ? select->CurrentPlot() : nullptr;
    return plot ? plot->GetHouse() : nullptr;
}

void InteriorDesignManager::OpenInteriorDecorator() {
    HouseSelect* select = houseSelect.Get();
    Plot* plot = select ? select->CurrentPlot() : nullptr;
    House* house = plot ? plot->GetHouse() : nullptr;
    if (!house) {
        Log::Error("InteriorDesignManager: no house has been chosen to furnish");
        return;
    }
    startingBudget = house->HouseBudget();
    Trace::Write("design", {{"budget", startingBudget}});
    // Set before the plot is reset, so that whatever the reset refreshes is measured against this
    // house's budget.
    SetBudget(startingBudget);
    plot->Reset();
    // A house with nothing to furnish has already moved the level to its end screen, which
    // must stay in front.
    if (house->UpgradeCount() == 0) return;
    if (UICanvasManager* canvases = UICanvasManager::Instance())
        canvases->SetActiveCanvas(DesignerUICanvas::StaticType());
}

// With a budget of 10000 and items at 3000 and 1500, the total is 4500: spending grows by 4500 and
// the budget drops to 5500. An empty cart charges 0 and still moves on.
void InteriorDesignManager::Checkout() {
    const int64_t total = CartSum(std::nullopt);
    // The cart never holds more than the budget, so both stay within 32 bits.
    totalBudgetSpent_ = Saturate(int64_t{totalBudgetSpent_} + total);
    SetBudget(Saturate(int64_t{budget_} - total));
    Trace::Write("checkout", {{"cost", Saturate(total)}, {"budget", Budget()}});
    Audio::Play("checkout");
    // Emptied before advancing, so the next location does not start with items already paid for
    // and the next checkout does not charge them again.
    ItemsInCart.clear();
    Advance();
}

// Can also be called without a checkout, in which case nothing is charged and the cart stays as it
// is.
void InteriorDesignManager::Advance() {
    HouseSelect* select = houseSelect.Get();
    Plot* plot = select ? select->CurrentPlot() : nullptr;
    if (!plot) return;
    if (plot->Advance())
        if (GameManager* level = GameManager::Instance()) level->NextState();
}

void InteriorDesignManager::CloseInteriorDecorator() {
    if (UICanvasManager* canvases = UICanvasManager::Instance())
        canvases->DeactivateCanvas(DesignerUICanvas::StaticType());
}

}  // namespace openhouse
