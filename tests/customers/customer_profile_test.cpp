// Customer profiles: the budget and bedrooms lines, random names by sex, the authored types.
#include "customers/customer_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/random.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

const char* const kIntakeData = OPENHOUSE_SOURCE_DIR "/tests/customers/data";

bool Contains(const std::vector<std::string>& table, const std::string& name) {
    return std::find(table.begin(), table.end(), name) != table.end();
}

TEST(CustomerProfileLines, BudgetShowsTheShortAmountInAnOpenColourTag) {
    struct Case {
        int32_t budget;
        const char* expected;
    };
    const Case cases[] = {
        {1250000, "Budget: <color=#7BF000>$1.2M"},  // cut, not rounded
        {999, "Budget: <color=#7BF000>$999"},       {300000, "Budget: <color=#7BF000>$300.0K"},
        {150000, "Budget: <color=#7BF000>$150.0K"}, {3000000, "Budget: <color=#7BF000>$3.0M"},
        {0, "Budget: <color=#7BF000>$0"},
    };
    CustomerProfile profile;
    for (const Case& c : cases) {
        profile.Budget = c.budget;
        EXPECT_EQ(profile.FormatBudget(), c.expected) << c.budget;
    }
}

TEST(CustomerProfileLines, BedroomsAreAlwaysPlural) {
    CustomerProfile profile;
    const std::pair<int32_t, const char*> cases[] = {
        {1, "1 Bedrooms"}, {3, "3 Bedrooms"}, {12, "12 Bedrooms"}};
    for (const auto& [bedrooms, expected] : cases) {
        profile.Bedrooms = bedrooms;
        EXPECT_EQ(profile.FormatBedrooms(), expected);
    }
}

class RandomNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(f.BootData(kIntakeData)); }
    testing::EngineFixture f;
};

TEST_F(RandomNames, FirstNameComesFromTheTableOfTheSex) {
    const auto& female = CustomerProfile::AllFemaleFirstNames();
    const auto& male = CustomerProfile::AllMaleFirstNames();
    ASSERT_FALSE(female.empty());
    ASSERT_FALSE(male.empty());
    std::set<std::string> femaleOnly, maleOnly;
    for (int i = 0; i < 300; ++i) {
        std::string first, last;
        CustomerProfile::GenerateRandomName(first, last, CustomerProfile::Sex::Female);
        ASSERT_TRUE(Contains(female, first)) << first;
        ASSERT_TRUE(Contains(CustomerProfile::AllLastNames(), last)) << last;
        if (!Contains(male, first)) femaleOnly.insert(first);
        CustomerProfile::GenerateRandomName(first, last, CustomerProfile::Sex::Male);
        ASSERT_TRUE(Contains(male, first)) << first;
        if (!Contains(female, first)) maleOnly.insert(first);
    }
    // The sex really picks the table: names of one table alone turn up for each.
    EXPECT_FALSE(femaleOnly.empty());
    EXPECT_FALSE(maleOnly.empty());
}

TEST_F(RandomNames, AnyOtherSexValueUsesTheMaleTable) {
    const auto& male = CustomerProfile::AllMaleFirstNames();
    for (int i = 0; i < 50; ++i) {
        std::string first, last;
        CustomerProfile::GenerateRandomName(first, last, static_cast<CustomerProfile::Sex>(7));
        EXPECT_TRUE(Contains(male, first)) << first;
    }
}

TEST_F(RandomNames, FirstNameThenSurnameFromTheSharedSource) {
    const auto& female = CustomerProfile::AllFemaleFirstNames();
    const auto& last = CustomerProfile::AllLastNames();
    for (uint64_t seed : {3u, 17u, 4242u}) {
        EngineRandom::Seed(seed);
        std::string first, surname;
        CustomerProfile::GenerateRandomName(first, surname, CustomerProfile::Sex::Female);
        EngineRandom::Seed(seed);
        const int32_t i = EngineRandom::Range(0, static_cast<int32_t>(female.size()));
        const int32_t j = EngineRandom::Range(0, static_cast<int32_t>(last.size()));
        EXPECT_EQ(first, female[static_cast<size_t>(i)]);
        EXPECT_EQ(surname, last[static_cast<size_t>(j)]);
    }
}

// The game's own customer types: the range of people the office sees.
TEST(AuthoredCustomers, SpanBothSexesAgesBudgetsAndBedrooms) {
    testing::EngineFixture f;
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    std::vector<Object*> all = Assets::AllOfType(CustomerProfile::StaticType());
    ASSERT_GE(all.size(), 6u);
    std::set<CustomerProfile::Sex> sexes;
    int32_t minAge = 1000, maxAge = 0, minBudget = INT32_MAX, maxBudget = 0;
    std::set<int32_t> bedrooms;
    for (Object* o : all) {
        auto* p = static_cast<CustomerProfile*>(o);
        sexes.insert(p->CustomerSex);
        minAge = std::min(minAge, p->Age);
        maxAge = std::max(maxAge, p->Age);
        minBudget = std::min(minBudget, p->Budget);
        maxBudget = std::max(maxBudget, p->Budget);
        bedrooms.insert(p->Bedrooms);
        EXPECT_GE(p->CharacterModelOptions.size(), 2u) << p->assetId;
    }
    EXPECT_EQ(sexes.size(), 2u);
    EXPECT_EQ(minAge, 25);
    EXPECT_EQ(maxAge, 70);
    EXPECT_EQ(minBudget, 150000);
    EXPECT_EQ(maxBudget, 3000000);
    EXPECT_EQ(bedrooms, (std::set<int32_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace openhouse
