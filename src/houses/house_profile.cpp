// House profiles: registration and the two row formats of the selection panel.
#include "houses/house_profile.h"

#include "platform/core/type_builder.h"
#include "presentation/money_converter.h"

namespace openhouse {

OPENHOUSE_REGISTER(HouseProfile, Asset) {
    r.Field("Name", &HouseProfile::Name);
    r.Field("Neighbors", &HouseProfile::Neighbors).Range(0, 2147483647);
    r.Field("houseModel", &HouseProfile::houseModel);
}

std::string HouseProfile::FormatBedrooms(int32_t bedrooms) {
    return std::to_string(bedrooms) + " Bedrooms";
}

std::string HouseProfile::FormatCost(int32_t cost) {
    return MoneyConverter::ReturnIdleMoneyString(cost, 1, "$");
}

}  // namespace openhouse
