// One upgrade location of a house: a spot in one room with its own camera and the options a
// player can buy there, designed one location at a time.
//
//   slot->Show();                 // camera on, the designer screen lists its options
//   slot->SetAsCameraTarget();    // the design camera state films this location
//   slot->Hide();                 // camera off when the house moves on
//
// It owns its options (upgradeOptions, authored in place) and keeps at most one applied option
// per group; it owns nothing else it refers to. The options' addresses are fixed once the
// scene is loaded: nothing resizes the list at run time.
#pragma once

#include <cstdint>
#include <vector>

#include "design/slot.h"
#include "platform/core/object.h"
#include "platform/scene/camera.h"

namespace openhouse {

class House;

class PlotUpgradeSlot final : public Component {
    OPENHOUSE_TYPE(PlotUpgradeSlot)
public:
    Handle<VirtualCamera> upgradeCamera;  // frames this location
    std::vector<Slot> upgradeOptions;

    // Reports options that could not be applied as authored.
    void Awake() override;
    void Show();
    void Hide();
    void SetAsCameraTarget();
    // Listener on every option: an applied option displaces the others of its group.
    void SetUpgrade(Slot* slot, bool status);
    // This location's place among the chosen house's locations, from 1, and how many it has;
    // both 0 when it is not one of them.
    int32_t PlaceInHouse() const;
    int32_t LocationsInHouse() const;

private:
    static const House* ChosenHouse();
};

}  // namespace openhouse
