// Customer profiles: registration, the name tables and the two display lines.
#include "customers/customer_profile.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/type_builder.h"
#include "platform/scene/data_files.h"
#include "platform/scene/scene.h"
#include "presentation/money_converter.h"

namespace openhouse {

OPENHOUSE_REGISTER_ENUM(CustomerProfile::Sex, "Sex", {{"Male", 0}, {"Female", 1}})

OPENHOUSE_REGISTER(CustomerProfile, Asset) {
    r.Field("CustomerSex", &CustomerProfile::CustomerSex);
    r.Field("Age", &CustomerProfile::Age).Range(0, 150);
    // The house market's prices hold every whole dollar below 2^24 (single precision), and
    // its bedroom counts are scaled from the wanted count.
    r.Field("Budget", &CustomerProfile::Budget).Range(1, 16777215);
    r.Field("Bedrooms", &CustomerProfile::Bedrooms).Range(1, 100);
    // Every arrival needs a model to stand in the office.
    r.Field("CharacterModelOptions", &CustomerProfile::CharacterModelOptions).Required().NonEmpty();
    r.Field("Picture", &CustomerProfile::Picture);
}

namespace {

// Checked at start-up, like every other authored file; read at first use.
const bool kNameTablesChecked =
    RequireStringList("names/female_first_names.json", &CustomerProfile::StaticType) &&
    RequireStringList("names/male_first_names.json", &CustomerProfile::StaticType) &&
    RequireStringList("names/last_names.json", &CustomerProfile::StaticType);

std::vector<std::string> LoadNameTable(const char* file) {
    std::vector<std::string> names;
    std::string error;
    if (!ReadStringList(SceneManager::DataDir() + "/names/" + file, names, error))
        Log::Error(error);
    return names;
}

const std::string& DrawFrom(const std::vector<std::string>& table) {
    static const std::string none;
    if (table.empty()) return none;
    return table[static_cast<size_t>(EngineRandom::Range(0, static_cast<int32_t>(table.size())))];
}

}  // namespace

const std::vector<std::string>& CustomerProfile::AllFemaleFirstNames() {
    static const std::vector<std::string> table = LoadNameTable("female_first_names.json");
    return table;
}

const std::vector<std::string>& CustomerProfile::AllMaleFirstNames() {
    static const std::vector<std::string> table = LoadNameTable("male_first_names.json");
    return table;
}

const std::vector<std::string>& CustomerProfile::AllLastNames() {
    static const std::vector<std::string> table = LoadNameTable("last_names.json");
    return table;
}

void CustomerProfile::GenerateRandomName(std::string& firstName, std::string& lastName, Sex sex) {
    const auto& firstNames = sex == Sex::Female ? AllFemaleFirstNames() : AllMaleFirstNames();
    // The surname is drawn second, from the same source.
    firstName = DrawFrom(firstNames);
    lastName = DrawFrom(AllLastNames());
}

std::string CustomerProfile::FormatBedrooms() const {
    return std::to_string(Bedrooms) + " Bedrooms";
}

std::string CustomerProfile::FormatBudget() const {
    // The tag stays open: only the amount takes the colour.
    return "Budget: <color=#7BF000>" + MoneyConverter::ReturnIdleMoneyString(Budget, 1, "$");
}

}  // namespace openhouse
