// The design step of a level: the chosen house's design budget, the cart of applied options
// at the current upgrade location, checkout, the walk through the house's locations and the
// share of the budget spent that decides the customer's reaction.
//
//   GameManager::Instance()->designManager->OpenInteriorDecorator();   // the Design entry
//   manager->Checkout();                 // charges the cart, moves to the next location
//   float share = manager->PercentBudgetSpent();                       // 0.7 for 70%
//
// One per level's scene, reached through the level controller's designManager. Sums are taken
// in 64 bits and compared in 64 bits, so no authored costs can overflow; a sum that does not
// fit in 32 bits is reported as the largest 32-bit amount. The cart holds pointers to options
// owned by the house's locations, which live as long as this manager's scene.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "design/slot.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

namespace openhouse {

class HouseSelect;
class House;
class UpgradePool;

class InteriorDesignManager final : public Component {
    OPENHOUSE_TYPE(InteriorDesignManager)
public:
    Handle<HouseSelect> houseSelect;
    Handle<UpgradePool> upgradeDictionary;  // authored; nothing reads it
    int32_t startingBudget = 0;
    std::vector<Slot*> ItemsInCart;
    Event<int32_t> OnCartBudgetChanged;  // the cart total, after each addition or removal
    Event<int32_t> OnBudgetChanged;      // the stored budget, each time it is set
    int32_t budgetInCart = 0;            // carried; nothing reads it

    int32_t Budget() const { return budget_; }
    void SetBudget(int32_t value);  // clamped at 0
    int32_t BudgetInCart() const { return GetBudgetInCart(std::nullopt); }
    // The cart's sum, leaving out the items of groupToIgnore when one is given.
    int32_t GetBudgetInCart(std::optional<SlotGroup> groupToIgnore) const;
    // The same sum without narrowing, for comparisons that must not overflow.
    int64_t CartSum(std::optional<SlotGroup> groupToIgnore) const;
    int32_t TotalBudgetSpent() const { return totalBudgetSpent_; }
    // Spent over the starting budget in single precision; not a number when that is 0.
    float PercentBudgetSpent() const;

    void AddItemToCart(Slot* item);
    void RemoveItemFromCart(Slot* item);
    void OpenInteriorDecorator();
    void Checkout();
    void Advance();
    void CloseInteriorDecorator();

    // The level controller's design manager, or null without one.
    static InteriorDesignManager* Current();
    // The chosen house, or null before a house is chosen.
    House* ChosenHouse() const;

private:
    int32_t budget_ = 0;
    int32_t totalBudgetSpent_ = 0;
};

}  // namespace openhouse
