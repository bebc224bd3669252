// One upgrade location of a house: a spot in one room with its own camera, designed one at a
// time while the player furnishes the house.
//
//   slot->Show();                 // its camera on while the location is being designed
//   slot->SetAsCameraTarget();    // the design camera state films this location
//   slot->Hide();                 // camera off when the house moves on
//
// This holds what the house needs of a location so far; the purchasable options and the
// designer screen's list join it with the interior design screens. A scene component that
// owns nothing it refers to.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/camera.h"

namespace openhouse {

class PlotUpgradeSlot final : public Component {
    OPENHOUSE_TYPE(PlotUpgradeSlot)
public:
    Handle<VirtualCamera> upgradeCamera;  // frames this location

    void Show();
    void Hide();
    void SetAsCameraTarget();
};

}  // namespace openhouse
