// One house of the street: what the market priced it at this level, its design budget, its
// cameras, its interior with the upgrade locations, and the spot where the customer stands
// at the end of the level.
//
//   house->Show();                       // its street camera on, while it is in focus
//   house->ShowInterior();               // roof off, rooms shown, street camera off
//   if (house->Advance()) ...            // true once the last location has been designed
//
// A scene component; it owns none of the objects it refers to. Cost and Bedrooms are written
// by the house market every level and lost with the scene reload.
#pragma once

#include <cstdint>
#include <vector>

#include "houses/house_profile.h"
#include "platform/core/object.h"
#include "platform/scene/camera.h"

namespace openhouse {

class Client;
class PlotUpgradeSlot;

class House final : public Component {
    OPENHOUSE_TYPE(House)
public:
    int32_t Cost = 0;      // whole dollars, written by the house market
    int32_t Bedrooms = 0;  // written by the house market
    Handle<HouseProfile> profile;
    Handle<VirtualCamera> plotCamera;            // frames the house from the street
    Handle<VirtualCamera> insideOverviewCamera;  // overlooks the inside at the level's end
    Handle<GameObject> upgradeParent;            // the interior, parent of the locations
    Handle<GameObject> customerFinalViewPositionalTransform;  // the customer's final spot
    std::vector<Handle<PlotUpgradeSlot>> upgradeSlots;        // in designing order
    int32_t houseBudget = 0;                                  // whole dollars, the design budget
    int32_t currentUpgrade = 0;

    int32_t HouseBudget() const { return houseBudget; }
    int32_t UpgradeCount() const { return static_cast<int32_t>(upgradeSlots.size()); }
    PlotUpgradeSlot* CurrentUpgradeSlot() const;

    void Awake() override;

    void Show();
    void Hide();
    void ShowInterior();
    void HideInterior();
    void SetAsFocus();

    void ToggleUpgradeVisibility(bool toggle, PlotUpgradeSlot* upgrade, bool hidePrevious);
    // An index outside the list means the current location.
    void ToggleUpgradeVisibility(bool toggle, int32_t index, bool hidePrevious);
    void SwitchActiveUpgradeSlot(int32_t delta, bool hidePrevious);
    void SetActiveUpgradeSlot(int32_t index, bool hidePrevious);
    void NextUpgradeSlot();
    void ShowAllSlots();
    void HideAllSlots();
    // Moves on to the next location; true when there is none left to design.
    bool Advance();
    void Reset(bool spawn);

    // The end of the level: the inside view, the customer at the anchor, their reaction.
    void ActivateFinalInsideCamera(Client& client);

    // The share of the design budget spent this level (spent / starting budget).
    static float PercentBudgetSpent();
    // Whether the customer is pleased by a share: more than 60% and at most all of it.
    static bool IsPositiveShare(float share);

private:
    static void React(Client& client, bool positive);
};

}  // namespace openhouse
