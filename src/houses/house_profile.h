// A house design's display data: the name on the selection panel, plus the formatting of a
// house's bedrooms and price for its rows.
//
//   const auto* p = Assets::Find<HouseProfile>("houses/blue_cottage");
//   title->SetText(p->Name);
//   row->SetTrait(HouseProfile::FormatCost(house->Cost), true);   // "$200.0K"
//
// Profiles are authored data assets (data/assets/houses/*.json) and never change at run time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/scene/asset.h"

namespace openhouse {

class HouseProfile final : public Asset {
    OPENHOUSE_TYPE(HouseProfile)
public:
    std::string Name;           // shown as the selection panel's title
    int32_t Neighbors = 0;      // authored for the street's dressing; the game does not read it
    Handle<Prefab> houseModel;  // authored; the street places the models itself

    static std::string FormatBedrooms(int32_t bedrooms);  // "4 Bedrooms"
    static std::string FormatCost(int32_t cost);          // "$200.0K", "$0"
};

}  // namespace openhouse
