// A plot of the street: the handle through which the selection and the design steps reach
// the house standing on it. Every operation is passed on to the house.
//
//   plot->Show();                      // the house's street camera
//   plot->ShowAllUpgrades();           // interior with every location shown
//   bool done = plot->Advance();
//
// A scene component holding one weak reference; an empty house makes every call a no-op.
#pragma once

#include "houses/house.h"
#include "houses/house_profile.h"
#include "platform/core/object.h"

namespace openhouse {

class Plot final : public Component {
    OPENHOUSE_TYPE(Plot)
public:
    Handle<House> house;

    HouseProfile* Profile() const;
    House* GetHouse() const { return house.Get(); }

    void SetAsFocus();
    void Show();
    void Hide();
    void ShowInterior();
    void HideInterior();
    void ShowUpgrades();
    void HideUpgrades();
    void ShowAllUpgrades();
    void HideAllUpgrades();
    void CycleActiveUpgradeSlot();
    void Reset();
    void ResetUpgrades();
    bool Advance();
};

}  // namespace openhouse
