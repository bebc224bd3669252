// A customer type: who arrives at the office, what they can pay and how many bedrooms they
// want, plus the name tables that give every arrival a fresh full name.
//
//   const auto* p = Assets::Find<CustomerProfile>("customers/retired_teacher");
//   std::string first, last;
//   CustomerProfile::GenerateRandomName(first, last, p->CustomerSex);
//   label->SetText(p->FormatBudget());   // "Budget: <color=#7BF000>$300.0K"
//
// Profiles are authored data assets (data/assets/customers/*.json) and never change at run
// time. The name tables are read once from data/names/ at their first use and kept for the
// whole run; a table that cannot be read is logged and stays empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"

namespace openhouse {

class CustomerProfile final : public Asset {
    OPENHOUSE_TYPE(CustomerProfile)
public:
    enum class Sex : int32_t { Male = 0, Female = 1 };

    Sex CustomerSex = Sex::Male;
    int32_t Age = 0;                                    // years
    int32_t Budget = 0;                                 // whole dollars
    int32_t Bedrooms = 0;                               // wanted bedrooms
    std::vector<Handle<Prefab>> CharacterModelOptions;  // one is picked for each arrival
    std::string Picture;                                // path below data/, may be empty

    static const std::vector<std::string>& AllFemaleFirstNames();
    static const std::vector<std::string>& AllMaleFirstNames();
    static const std::vector<std::string>& AllLastNames();

    // Draws a first name for the sex (male table for anything but Female), then a surname,
    // both from the engine's shared random source.
    static void GenerateRandomName(std::string& firstName, std::string& lastName, Sex sex);

    std::string FormatBedrooms() const;  // "3 Bedrooms"
    std::string FormatBudget() const;    // "Budget: <color=#7BF000>$300.0K"
};

OPENHOUSE_DECLARE_ENUM(CustomerProfile::Sex)

}  // namespace openhouse
