// The house market: prices around the customer's wishes, the exact rounding, the pool.
#include "houses/house_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "houses/house.h"
#include "houses/house_profile.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "street_fixture.h"

namespace openhouse {
namespace {

using Kind = HouseManager::Kind;

// Nearest whole number of price steps for a factor, as the market rounds a decoy.
int32_t NearestSteps(float factor, int32_t target) {
    // The dear kind stands in for both decoys, which round the same way. Costs are whole steps of
    // 100000, so the division is exact: 2.5 on 300000 gives 7.5, rounded to 8, a cost of 800000
    // and a result of 8.
    return HouseManager::CostFor(Kind::DearDecoy, factor, target) / 100000;
}

struct PricedStreet {
    std::vector<House> houses = std::vector<House>(5);
    // PriceHouses writes through these pointers, and the index it returns counts in this order, so
    // it also indexes houses. They stay valid as long as the vector is not resized.
    std::vector<House*> Pointers() {
        std::vector<House*> out;
        for (auto& h : houses) out.push_back(&h);
        return out;
    }
};

// Sixteen chosen budgets plus 24 drawn ones. The largest, 16777215, is 2^24 - 1, and up to there a
// float holds every whole number exactly. The generator is local with a fixed seed, so each call
// returns the same 40 budgets and takes nothing from the engine's random source.
std::vector<int32_t> BudgetsToTry() {
    std::vector<int32_t> budgets = {1,       50000,   99999,    100000,  100001,  150000,
                                    250000,  300000,  333333,   999999,  1000000, 4200000,
                                    8388608, 9999999, 16777214, 16777215};
    SystemRandom rng(77);
    for (int i = 0; i < 24; ++i) budgets.push_back(1 + rng.Next(16777215));
    return budgets;
}

TEST(HouseMarket, MatchingHouseAlwaysSuits) {
    Engine engine{EngineOptions{}};  // the shared random source the market draws from
    PricedStreet street;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        EngineRandom::Seed(seed);
        for (int32_t budget : BudgetsToTry()) {
            for (int32_t bedrooms = 0; bedrooms <= 10; ++bedrooms) {
                const int32_t m = HouseManager::PriceHouses(street.Pointers(), budget, bedrooms);
                // Both bounds must hold before the index is used: a result of -1 cast to size_t
                // would read far outside the vector.
                ASSERT_GE(m, 0);
                ASSERT_LT(m, 5);
                const House& house = street.houses[static_cast<size_t>(m)];
                ASSERT_TRUE(HouseManager::Suits(house, budget, bedrooms))
                    << "seed " << seed << " budget " << budget << " bedrooms " << bedrooms;
                EXPECT_EQ(house.Cost % 100000, 0);
                // Zero is a legal price: a budget under 100000 holds no whole step, so the floor
                // gives 0.
                EXPECT_GE(house.Cost, 0);
                if (bedrooms >= 1) {
                    // The wish is exceeded strictly, because a factor above 1 is rounded up: 1.1
                    // times 1 gives 2. Zero times a factor stays 0.
                    EXPECT_GT(house.Bedrooms, bedrooms);
                } else {
                    EXPECT_EQ(house.Bedrooms, 0);
                }
            }
        }
    }
}

TEST(HouseMarket, DecoysStayWithinTheirRanges) {
    Engine engine{EngineOptions{}};  // the shared random source the market draws from
    PricedStreet street;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        EngineRandom::Seed(seed);
        for (int32_t budget : BudgetsToTry()) {
            for (int32_t bedrooms = 0; bedrooms <= 10; ++bedrooms) {
                const int32_t m = HouseManager::PriceHouses(street.Pointers(), budget, bedrooms);
                // The limits go through the same rounding as the prices, since a rounded price may
                // lie outside the raw range. For a budget of 300000 the steps are 1.8 to 2, 3.3 to
                // 3 and 7.5 to 8, so 200000, 300000 and 800000.
                const int32_t lowest = NearestSteps(0.6f, budget) * 100000;
                const int32_t dearLowest = NearestSteps(1.1f, budget) * 100000;
                const int32_t highest = NearestSteps(2.5f, budget) * 100000;
                const int32_t fewest = HouseManager::BedroomsFor(Kind::SmallDecoy, 0.6f, bedrooms);
                const int32_t smallMost =
                    HouseManager::BedroomsFor(Kind::SmallDecoy, 0.9f, bedrooms);
                const int32_t most = HouseManager::BedroomsFor(Kind::DearDecoy, 1.25f, bedrooms);
                for (size_t i = 0; i < street.houses.size(); ++i) {
                    if (static_cast<int32_t>(i) == m) continue;
                    const House& d = street.houses[i];
                    EXPECT_EQ(d.Cost % 100000, 0);
                    EXPECT_GE(d.Cost, lowest);
                    EXPECT_LE(d.Cost, highest);
                    EXPECT_GE(d.Bedrooms, fewest);
                    EXPECT_LE(d.Bedrooms, most);
                    // More bedrooms than a small decoy may have: it was priced as a dear one.
                    if (d.Bedrooms > smallMost) {
                        EXPECT_GE(d.Cost, dearLowest);
                    }
                }
            }
        }
    }
}

TEST(HouseMarket, EdgeTargetsFromTheTable) {
    // Budget 300000 and 3 bedrooms, over many draws.
    Engine engine{EngineOptions{}};  // the shared random source the market draws from
    PricedStreet street;
    EngineRandom::Seed(9);
    for (int run = 0; run < 2000; ++run) {
        const int32_t m = HouseManager::PriceHouses(street.Pointers(), 300000, 3);
        const House& match = street.houses[static_cast<size_t>(m)];
        // The floor leaves one to three steps: a factor of 0.6 gives 1.8 and so 1, a factor of 1
        // gives 3. Bedrooms run from 3.3 rounded up to 4, to 5.25 rounded up to 6.
        EXPECT_TRUE(match.Cost == 100000 || match.Cost == 200000 || match.Cost == 300000);
        EXPECT_TRUE(match.Bedrooms >= 4 && match.Bedrooms <= 6);
        for (size_t i = 0; i < street.houses.size(); ++i) {
            if (static_cast<int32_t>(i) == m) continue;
            EXPECT_GE(street.houses[i].Cost, 200000);
            EXPECT_LE(street.houses[i].Cost, 800000);
            EXPECT_GE(street.houses[i].Bedrooms, 1);
            EXPECT_LE(street.houses[i].Bedrooms, 3);
        }
    }
    // One house only: it is the matching one and suits; a bedroom target of 0 gives 0.
    std::vector<House> one(1);
    EXPECT_EQ(HouseManager::PriceHouses({&one[0]}, 120000, 0), 0);
    EXPECT_TRUE(HouseManager::Suits(one[0], 120000, 0));
    EXPECT_EQ(one[0].Bedrooms, 0);
    // An empty street has no matching house; -1 says so, and a caller must test for it before
    // indexing.
    EXPECT_EQ(HouseManager::PriceHouses({}, 120000, 2), -1);
}

struct CostCase {
    Kind kind;
    float factor;
    int32_t target;
    int32_t cost;
};

// The hexadecimal factors pin exact float values. In the last row the true product is about
// 250000.006, which a float rounds to 250000; the quotient is then 2.5 and ties to 2. Wider
// arithmetic would see slightly more than 2.5 and give 300000, so both operations must stay in
// single precision.
TEST(HouseMarket, CostsRoundExactlyInSinglePrecision) {
    const CostCase cases[] = {
        {Kind::Matching, 1.0f, 300000, 300000},   // only a factor of exactly 1 reaches it
        {Kind::Matching, 0.99f, 300000, 200000},  // floor, never up
        {Kind::Matching, 0.6f, 300000, 100000},   // 1.8 down to 1
        {Kind::Matching, 1.0f, 50000, 0},         // below one step: free
        {Kind::Matching, 0.6f, 1, 0},
        {Kind::DearDecoy, 2.5f, 100000, 200000},   // 2.5 ties to even 2
        {Kind::DearDecoy, 1.75f, 200000, 400000},  // 3.5 ties to even 4
        {Kind::DearDecoy, 2.5f, 300000, 800000},   // 7.5 ties to even 8
        {Kind::SmallDecoy, 0.6f, 250000, 200000},  // 1.5 ties to even 2
        {Kind::SmallDecoy, 0.6f, 83333, 0},        // 0.49999 to 0
        {Kind::DearDecoy, 1.49f, 100000, 100000},  // below 1.5: down to the budget
        // The single-precision product and quotient land exactly on a whole or half step
        // where wider arithmetic would not: 0.99998999 x 100001 is 1.0 in floats.
        {Kind::Matching, 0x1.fffebp-1f, 100001, 100000},
        {Kind::DearDecoy, 0x1.3ffbe8p+1f, 100005, 200000},
    };
    for (const CostCase& c : cases)
        EXPECT_EQ(HouseManager::CostFor(c.kind, c.factor, c.target), c.cost)
            << "factor " << c.factor << " target " << c.target;
}

struct BedroomCase {
    Kind kind;
    float factor;
    int32_t target;
    int32_t bedrooms;
};

// Single precision matters here too. 1.1f is slightly above 1.1, yet its product with 10 rounds to
// exactly 11 in a float, so rounding up keeps 11 where wider arithmetic would give 12. Likewise
// 0.9f times 10 lands on 9 and is not floored to 8.
TEST(HouseMarket, BedroomsRoundUpForTheMatchingHouseAndDownForDecoys) {
    const BedroomCase cases[] = {
        {Kind::Matching, 1.1f, 3, 4},    {Kind::Matching, 1.75f, 3, 6},
        {Kind::Matching, 1.1f, 10, 11},  {Kind::Matching, 1.75f, 0, 0},
        {Kind::SmallDecoy, 0.9f, 3, 2},  {Kind::SmallDecoy, 0.6f, 3, 1},
        {Kind::SmallDecoy, 0.9f, 10, 9}, {Kind::DearDecoy, 1.25f, 3, 3},
        {Kind::DearDecoy, 1.0f, 2, 2},   {Kind::DearDecoy, 0.6f, 1, 0},
    };
    for (const BedroomCase& c : cases)
        EXPECT_EQ(HouseManager::BedroomsFor(c.kind, c.factor, c.target), c.bedrooms)
            << "factor " << c.factor << " target " << c.target;
}

TEST(HouseMarket, PricesShowInTheShortMoneyForm) {
    // 0.8 times 50000 is 0.4 of a step, floored to 0, and a free house shows without a suffix.
    EXPECT_EQ(HouseProfile::FormatCost(HouseManager::CostFor(Kind::Matching, 0.8f, 50000)), "$0");
    EXPECT_EQ(HouseProfile::FormatCost(200000), "$200.0K");
    EXPECT_EQ(HouseProfile::FormatBedrooms(1), "1 Bedrooms");
    EXPECT_EQ(HouseProfile::FormatBedrooms(4), "4 Bedrooms");
}

TEST(HouseMarket, SameSeedPricesTheSameStreet) {
    Engine engine{EngineOptions{}};  // the shared random source the market draws from
    // Two separate streets, so equal prices cannot be values left over from the first call. The
    // seed is set again before the second call to repeat the draws.
    PricedStreet a, b;
    EngineRandom::Seed(31);
    const int32_t ma = HouseManager::PriceHouses(a.Pointers(), 450000, 4);
    EngineRandom::Seed(31);
    const int32_t mb = HouseManager::PriceHouses(b.Pointers(), 450000, 4);
    EXPECT_EQ(ma, mb);
    for (size_t i = 0; i < a.houses.size(); ++i) {
        EXPECT_EQ(a.houses[i].Cost, b.houses[i].Cost);
        EXPECT_EQ(a.houses[i].Bedrooms, b.houses[i].Bedrooms);
    }
}

// The pool, on a street built as a scene.
class SelectionPool : public ::testing::Test {
protected:
    // Entry i goes to house i as cost, then bedrooms; the list must not be longer than the street,
    // which has five houses.
    void SetCosts(std::vector<std::pair<int32_t, int32_t>> costAndBedrooms) {
        for (size_t i = 0; i < costAndBedrooms.size(); ++i) {
            street.houses[i].house->Cost = costAndBedrooms[i].first;
            street.houses[i].house->Bedrooms = costAndBedrooms[i].second;
        }
    }
    testing::Street street{5};
};

// Both limits are inclusive: house 1 costs exactly 300000 and has exactly 3 bedrooms. House 0 is
// too dear, house 2 too small and house 4 both.
TEST_F(SelectionPool, OffersOneHousePerPlotWithTheFirstFittingHouseLast) {
    // Houses 1 and 3 suit a 300000 / 3 customer; the first of them in list order is offered.
    SetCosts({{400000, 4}, {300000, 3}, {100000, 2}, {200000, 5}, {900000, 1}});
    for (int round = 0; round < 20; ++round) {
        street.market->ResetPool();
        auto& pool = street.market->profileSelectionPool;
        ASSERT_EQ(pool.size(), 5u);
        EXPECT_EQ(pool.back().Get(), street.houses[1].house);
        std::vector<House*> seen;
        for (auto& h : pool) seen.push_back(h.Get());
        // std::unique finds only neighbouring duplicates, so the pointers are sorted first.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());  // each house once
    }
    // Fewer plots than houses: the pool shrinks to the plot count, still ending on it.
    street.market->BuildPool(300000, 3, 2);
    ASSERT_EQ(street.market->profileSelectionPool.size(), 2u);
    EXPECT_EQ(street.market->profileSelectionPool.back().Get(), street.houses[1].house);
    EXPECT_NE(street.market->profileSelectionPool.front().Get(), street.houses[1].house);
}

TEST_F(SelectionPool, TakingFromThePoolEmptiesItThenLogs) {
    street.market->BuildPool(300000, 3, 1);
    ASSERT_EQ(street.market->profileSelectionPool.size(), 1u);
    House* only = street.market->profileSelectionPool.front().Get();
    EXPECT_EQ(street.market->GetRandomProfile(), only);
    // Taking the last entry is not an error; the message belongs to the next call, which finds
    // nothing and returns null.
    EXPECT_FALSE(street.f.Logged("Selection pool empty"));
    EXPECT_EQ(street.market->GetRandomProfile(), nullptr);
    EXPECT_EQ(street.f.CountLogged("Selection pool empty"), 1);
    EXPECT_TRUE(street.market->profileSelectionPool.empty());
}

TEST_F(SelectionPool, OpeningPricesBuildsThePoolAndShowsTheSelection) {
    EngineRandom::Seed(5);
    street.market->OpenHouseSelect(300000, 3);
    auto& pool = street.market->profileSelectionPool;
    ASSERT_EQ(pool.size(), 5u);
    EXPECT_TRUE(HouseManager::Suits(*pool.back().Get(), 300000, 3));
    EXPECT_TRUE(street.panel->gameObject()->activeSelf());
    // The house shown need not be the matching one; what counts is that the client's selection,
    // the title and the cost row agree with the current plot.
    House* shown = street.select->CurrentPlot()->house.Get();
    EXPECT_EQ(street.client()->SelectedHouse.Get(), shown);
    EXPECT_EQ(street.title->text, shown->profile->Name);
    EXPECT_EQ(street.costRow->text->text, HouseProfile::FormatCost(shown->Cost));

    street.market->CloseHouseSelect();
    EXPECT_FALSE(street.panel->gameObject()->activeSelf());
}

}  // namespace
}  // namespace openhouse
