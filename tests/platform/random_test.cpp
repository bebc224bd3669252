/*
 * Checks three layers of random numbers: a seeded generator, the source that hands out seeds, and
 * the engine-wide ranges. Replay tests draw, restart from the same seed and compare; range tests
 * draw many values and look at their bounds, their set or their spread. The seed source and the
 * engine-wide ranges are reached through static calls, so the tests seed them before drawing, and
 * the engine-wide ones also need a live Engine first.
 */
#include "platform/core/random.h"

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace openhouse {
namespace {

// The generator arrives by value, so each call advances its own copy and two calls with
// SystemRandom(42) both start at the first draw.
std::vector<int32_t> Draws(SystemRandom rng, int32_t n, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(rng.Next(n));
    return out;
}

TEST(SystemRandom, SameSeedReplaysTheSameSequence) {
    EXPECT_EQ(Draws(SystemRandom(42), 1000, 50), Draws(SystemRandom(42), 1000, 50));
    EXPECT_NE(Draws(SystemRandom(42), 1000, 50), Draws(SystemRandom(43), 1000, 50));
    EXPECT_EQ(SystemRandom(42).Seed(), 42u);
}

TEST(SystemRandom, NextStaysBelowItsBound) {
    SystemRandom rng(5);
    for (int32_t n : {1, 2, 3, 7, 1000, std::numeric_limits<int32_t>::max()}) {
        for (int i = 0; i < 2000; ++i) {
            const int32_t value = rng.Next(n);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, n);
        }
    }
    // Zero and negative bounds leave nothing to draw; the answer is 0 instead of a failure.
    EXPECT_EQ(rng.Next(0), 0);
    EXPECT_EQ(rng.Next(-5), 0);
}

TEST(SystemRandom, LargeBoundsAreNotBiasedTowardsSmallValues) {
    // With a plain 32-bit modulo, values below a third of this bound would come up 75% of
    // the time instead of two thirds.
    constexpr int32_t kBound = 3 << 29;
    SystemRandom rng(17);
    int low = 0;
    constexpr int kDraws = 20000;
    // 1 << 30 is two thirds of 3 << 29, so about 13333 of the 20000 draws should be low; the 0.02
    // tolerance is roughly six standard deviations.
    for (int i = 0; i < kDraws; ++i) low += rng.Next(kBound) < (1 << 30);
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 2.0 / 3.0, 0.02);
}

TEST(RandomSeeds, MasterSeedMakesSeedsRepeatable) {
    RandomSeeds::SetMaster(1234);
    EXPECT_TRUE(RandomSeeds::HasMaster());
    const uint64_t first = RandomSeeds::NextSeed();
    const uint64_t second = RandomSeeds::NextSeed();
    RandomSeeds::SetMaster(1234);
    EXPECT_EQ(RandomSeeds::NextSeed(), first);
    // While a master is set, a time-seeded generator takes the next seed in line, here the second.
    EXPECT_EQ(SystemRandom::TimeSeeded().Seed(), second);
    EXPECT_NE(first, second);
}

TEST(EngineRandom, IntegerRangeExcludesItsTopAndEmptyRangesGiveTheMinimum) {
    Engine engine{EngineOptions{}};  // the shared source is the engine's
    EngineRandom::Seed(8);
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) seen.insert(EngineRandom::Range(-2, 3));
    EXPECT_EQ(seen, (std::set<int32_t>{-2, -1, 0, 1, 2}));

    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    std::set<int32_t> edge;
    for (int i = 0; i < 100; ++i) edge.insert(EngineRandom::Range(kMin, kMin + 2));
    EXPECT_EQ(edge, (std::set<int32_t>{kMin, kMin + 1}));

    EXPECT_EQ(EngineRandom::Range(5, 5), 5);
    // Reversed ends count as empty too, so the first argument comes back.
    EXPECT_EQ(EngineRandom::Range(7, 3), 7);
}

TEST(EngineRandom, FloatRangeStaysWithinBothEnds) {
    Engine engine{EngineOptions{}};  // the shared source is the engine's
    EngineRandom::Seed(8);
    for (int i = 0; i < 2000; ++i) {
        const float value = EngineRandom::Range(0.1f, 0.3f);
        ASSERT_GE(value, 0.1f);
        ASSERT_LE(value, 0.3f);
    }
    EXPECT_EQ(EngineRandom::Range(2.5f, 2.5f), 2.5f);
}

TEST(EngineRandom, ReseedingReplaysTheSequence) {
    Engine engine{EngineOptions{}};  // the shared source is the engine's
    EngineRandom::Seed(21);
    const int32_t a = EngineRandom::Range(0, 1000000);
    const float b = EngineRandom::Range(0.0f, 1.0f);
    EngineRandom::Seed(21);
    EXPECT_EQ(EngineRandom::Range(0, 1000000), a);
    EXPECT_EQ(EngineRandom::Range(0.0f, 1.0f), b);
}

}  // namespace
}  // namespace openhouse
