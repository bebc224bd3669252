/*
 * Checks the game's three name lists as plain JSON, without starting the engine. The suite loads
 * them once into static vectors that the tests only read, so the tests do not depend on their
 * order. Size, spelling and leading entries are checked on the vectors, which keep the order of
 * the file; set copies serve to find duplicates and to count names shared between lists. The
 * figures are exact, so editing a list can mean updating several of them.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace openhouse {
namespace {

std::vector<std::string> LoadTable(const std::string& file) {
    const std::string path = std::string(OPENHOUSE_SOURCE_DIR "/data/names/") + file;
    std::ifstream in(path);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(in) << "cannot open " << path;
    return nlohmann::json::parse(in).get<std::vector<std::string>>();
}

bool WellFormed(const std::string& name) {
    // The length is checked first, so name[0] is not read from an empty string. Names have 2 to 11
    // letters, one capital and then lower case: "Mcmahon" passes, "McMahon" does not.
    if (name.size() < 2 || name.size() > 11) return false;
    if (name[0] < 'A' || name[0] > 'Z') return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::set<std::string> Shared(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    // set_intersection needs both ranges sorted, which std::set guarantees.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

class NameTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        female_ = LoadTable("female_first_names.json");
        male_ = LoadTable("male_first_names.json");
        last_ = LoadTable("last_names.json");
    }

    static std::set<std::string> Set(const std::vector<std::string>& table) {
        return {table.begin(), table.end()};
    }

    static inline std::vector<std::string> female_, male_, last_;
};

TEST_F(NameTables, EachHoldsAThousandDistinctWellFormedNames) {
    for (const auto* table : {&female_, &male_, &last_}) {
        EXPECT_EQ(table->size(), 1000u);
        EXPECT_EQ(Set(*table).size(), table->size());
        for (const std::string& name : *table) EXPECT_TRUE(WellFormed(name)) << '"' << name << '"';
    }
}

TEST_F(NameTables, StartWithTheMostCommonNames) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(Names(female_.begin(), female_.begin() + 8),
              (Names{"Olivia", "Emma", "Ava", "Charlotte", "Sophia", "Amelia", "Isabella", "Mia"}));
    EXPECT_EQ(Names(male_.begin(), male_.begin() + 8),
              (Names{"Liam", "Noah", "Oliver", "Elijah", "William", "James", "Benjamin", "Lucas"}));
    EXPECT_EQ(
        Names(last_.begin(), last_.begin() + 8),
        (Names{"Smith", "Johnson", "Williams", "Jones", "Brown", "Davis", "Miller", "Wilson"}));
}

TEST_F(NameTables, OverlapByExactCounts) {
    const auto female = Set(female_), male = Set(male_), last = Set(last_);
    const auto bothFirst = Shared(female, male);
    const auto allThree = Shared(bothFirst, last);
    // A name in all three lists counts in each of these figures. Taking "Quinn" out of the
    // surnames would lower 49, 199 and 25 by one and leave 85 as it is.
    EXPECT_EQ(bothFirst.size(), 85u);
    EXPECT_EQ(Shared(female, last).size(), 49u);
    EXPECT_EQ(Shared(male, last).size(), 199u);
    EXPECT_EQ(allThree.size(), 25u);

    for (const char* name : {"Avery", "Riley", "Nova", "Noah"})
        EXPECT_EQ(bothFirst.count(name), 1u) << name;
    for (const char* name : {"Avery", "Taylor", "Parker", "Quinn"})
        EXPECT_EQ(allThree.count(name), 1u) << name;
    EXPECT_EQ(last.count("Mcmahon"), 1u);
}

}  // namespace
}  // namespace openhouse
