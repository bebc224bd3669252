// Customer profiles: the budget and bedrooms lines, random names by sex, the authored types.
#include "customers/customer_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/random.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// The path is joined from adjacent string literals at compile time, so OPENHOUSE_SOURCE_DIR has to
// expand to a string literal.
const char* const kIntakeData = OPENHOUSE_SOURCE_DIR "/tests/customers/data";

// Exact, case-sensitive match by linear search; an empty table contains nothing.
bool Contains(const std::vector<std::string>& table, const std::string& name) {
    return std::find(table.begin(), table.end(), name) != table.end();
}

TEST(CustomerProfileLines, BudgetShowsTheShortAmountInAnOpenColourTag) {
    struct Case {
        int32_t budget;
        const char* expected;
    };
    // Below 1000 the amount is printed whole; from there on it carries one decimal and a K or M.
    // Every expected string leaves the colour tag open, so a closing tag in FormatBudget would
    // fail all the cases.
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
    // The count of 1 is the telling case: a formatter that switched to the singular would fail on
    // it alone.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "1 Bedrooms"}, {3, "3 Bedrooms"}, {12, "12 Bedrooms"}};
    for (const auto& [bedrooms, expected] : cases) {
        profile.Bedrooms = bedrooms;
        EXPECT_EQ(profile.FormatBedrooms(), expected);
    }
}

class RandomNames : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test reads the name tables
    // after a failed boot.
    void SetUp() override { ASSERT_TRUE(f.BootData(kIntakeData)); }
    testing::EngineFixture f;
};

TEST_F(RandomNames, FirstNameComesFromTheTableOfTheSex) {
    const auto& female = CustomerProfile::AllFemaleFirstNames();
    const auto& male = CustomerProfile::AllMaleFirstNames();
    // Checked first because a draw needs at least one entry, and no name could be found in an
    // empty table.
    ASSERT_FALSE(female.empty());
    ASSERT_FALSE(male.empty());
    std::set<std::string> femaleOnly, maleOnly;
    // One draw proves little, since a name may stand in both tables. Over 300 rounds each sex
    // should yield at least one name that the other table lacks.
    for (int i = 0; i < 300; ++i) {
        std::string first, last;
        CustomerProfile::GenerateRandomName(first, last, CustomerProfile::Sex::Female);
        ASSERT_TRUE(Contains(female, first)) << first;
        ASSERT_TRUE(Contains(CustomerProfile::AllLastNames(), last)) << last;
        // Names shared by both tables are left out: they don't show which table was used.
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
        // static_cast does not check that 7 names an enumerator, so the value reaches
        // GenerateRandomName unchanged and has to fall through to the male names.
        CustomerProfile::GenerateRandomName(first, last, static_cast<CustomerProfile::Sex>(7));
        EXPECT_TRUE(Contains(male, first)) << first;
    }
}

TEST_F(RandomNames, FirstNameThenSurnameFromTheSharedSource) {
    const auto& female = CustomerProfile::AllFemaleFirstNames();
    const auto& last = CustomerProfile::AllLastNames();
    for (uint64_t seed : {3u, 17u, 4242u}) {
        // The same seed is set twice: once before the call under test, once before the draws are
        // repeated by hand. Any additional draw inside GenerateRandomName would shift the sequence
        // and change the expected names.
        EngineRandom::Seed(seed);
        std::string first, surname;
        CustomerProfile::GenerateRandomName(first, surname, CustomerProfile::Sex::Female);
        EngineRandom::Seed(seed);
        // The first name takes the first number and the surname the second; swapping these two
        // draws breaks the match. The table size is passed as the upper bound and the result used
        // as an index, which relies on Range leaving the bound itself out.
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
    // The starting values lie outside the expected results, so the first profile replaces them; a
    // minimum started at 0 would never move.
    int32_t minAge = 1000, maxAge = 0, minBudget = INT32_MAX, maxBudget = 0;
    std::set<int32_t> bedrooms;
    for (Object* o : all) {
        // The cast is unchecked and relies on AllOfType returning objects of the requested type.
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
    // The set is compared whole, so a profile with 6 bedrooms fails it just as the loss of the
    // last one with 4 does.
    EXPECT_EQ(bedrooms, (std::set<int32_t>{1, 2, 3, 4, 5}));
}

// A copy of the intake data with one file edited, replaced or removed.
struct BrokenIntake {
    const char* what;
    const char* file;      // below data/
    const char* find;      // replaced in the file; nullptr: the whole file
    const char* replace;   // nullptr with find == nullptr: the file is removed
    // Matched as a substring, so the temporary directory in front of the path need not be known.
    const char* fragment;  // of the one fault reported
};

// Each row must cause exactly one error. The p1.json rows depend on that file holding 250000 and
// "Bedrooms": 3 as literal text. The upper budget limit is 2^24 - 1 = 16777215, within the range
// where a float holds every whole number.
const BrokenIntake kBrokenIntakes[] = {
    {"name table missing", "names/last_names.json", nullptr, nullptr,
     "names/last_names.json: cannot be read"},
    {"name table empty", "names/female_first_names.json", nullptr, "[]",
     "names/female_first_names.json: expected at least one entry, found none"},
    {"name table malformed", "names/male_first_names.json", nullptr, "[\"Bo\",",
     "names/male_first_names.json: malformed JSON at line 1"},
    {"name table not strings", "names/male_first_names.json", nullptr, "[1, 2]",
     "names/male_first_names.json: /0: expected a string"},
    {"blank name", "names/last_names.json", nullptr, "[\"Stone\", \"\"]",
     "names/last_names.json: /1: expected a non-empty string"},
    {"budget of 0", "assets/customers/p1.json", "250000", "0",
     "data/assets/customers/p1.json: /fields/Budget: expected at least 1, found 0"},
    {"budget below 0", "assets/customers/p1.json", "250000", "-250000",
     "/fields/Budget: expected at least 1, found -250000"},
    {"budget past single precision", "assets/customers/p1.json", "250000", "16777216",
     "/fields/Budget: expected at most 16777215, found 16777216"},
    {"no bedrooms", "assets/customers/p1.json", "\"Bedrooms\": 3", "\"Bedrooms\": 0",
     "/fields/Bedrooms: expected at least 1, found 0"},
    {"bedrooms no house offers", "assets/customers/p1.json", "\"Bedrooms\": 3",
     "\"Bedrooms\": 2147483647", "/fields/Bedrooms: expected at most 100, found 2147483647"},
};

TEST(IntakeData, FaultsInTablesAndProfilesStopTheStart) {
    namespace fs = std::filesystem;
    for (const BrokenIntake& c : kBrokenIntakes) {
        SCOPED_TRACE(c.what);
        // The copy sits in a subfolder called data because one expected message begins with
        // data/assets; the parent is the folder to delete afterwards.
        const fs::path dir = fs::path(testing::MakeTempDir("intake")) / "data";
        fs::copy(OPENHOUSE_SOURCE_DIR "/tests/customers/data", dir, fs::copy_options::recursive);
        const fs::path file = dir / c.file;
        if (!c.find && !c.replace) {
            fs::remove(file);
        } else if (!c.find) {
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before the engine boots.
            std::ofstream(file, std::ios::trunc) << c.replace;
        } else {
            std::ifstream in(file);
            std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const size_t at = text.find(c.find);
            // Without a match, replace would throw on npos; this stops with a plain failure when
            // the intake data has changed.
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::string(c.find).size(), c.replace);
            std::ofstream(file, std::ios::trunc) << text;
        }
        testing::EngineFixture f;
        f.options.dataDir = dir.string();
        f.NewEngine();
        std::vector<std::string> errors;
        EXPECT_FALSE(f.engine->Boot(errors));
        // Fatal, because errors[0] is read next. The message tests for an empty list itself, as it
        // is also built when there are no errors.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0] + " ...");
        EXPECT_NE(errors[0].find(c.fragment), std::string::npos) << errors[0];
        // The engine goes first, so that it is no longer alive when its data directory is deleted.
        f.engine.reset();
        fs::remove_all(dir.parent_path());
    }
}

}  // namespace
}  // namespace openhouse
