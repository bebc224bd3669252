// The palette: the named colours screens use to mark a fact as good, bad or disabled.
//
//   if (ColorManager* palette = ColorManager::Instance())
//       label->color = palette->Positive;
//
// A single-instance scene component (a second one removes its own object); every colour is
// authored with the scene, and the palette lives for one scene load.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace openhouse {

class ColorManager final : public Component {
    OPENHOUSE_TYPE(ColorManager)
public:
    Color Positive;
    Color Negative;
    Color PositiveLight;
    Color NegativeLight;
    Color PrimaryText;
    Color PrimaryBackground;
    Color Objective;
    Color Disabled;

    static ColorManager* Instance();
    void Awake() override;
};

}  // namespace openhouse
