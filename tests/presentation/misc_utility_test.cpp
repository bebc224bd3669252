/*
 * Checks shuffling, lazy repetition and index wrapping against exact results. The shuffle tests
 * share the one generator behind MiscUtility::RNG(), so each assigns it a fresh seed before
 * shuffling and does not depend on what ran earlier. A copy of that generator, or a second one
 * with the same seed, then shows how many numbers a shuffle drew. The repeat tests count generator
 * calls through a captured counter.
 */
#include "presentation/misc_utility.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace openhouse {
namespace {

// Advances the generator it is given. Equal results from two generators are taken as proof that
// both had drawn equally often before.
std::vector<int32_t> Draws(SystemRandom& rng, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(rng.Next(1000000));
    return out;
}

std::vector<int> Iota(int count) {
    std::vector<int> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(MiscUtilityShuffle, ShuffledCopiesAndLeavesTheArgumentUnchanged) {
    MiscUtility::RNG() = SystemRandom(7);
    const std::vector<int> original = Iota(20);
    std::vector<int> argument = original;

    std::vector<int> shuffled = MiscUtility::Shuffled(argument);

    EXPECT_EQ(argument, original);
    // The seed is fixed, so this cannot fail by chance on a shuffle that happens to change
    // nothing.
    EXPECT_NE(shuffled, original);
    // Sorting back to 0..19 proves that no element was lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, original);
}

TEST(MiscUtilityShuffle, EmptyAndSingleListsDrawNothing) {
    MiscUtility::RNG() = SystemRandom(11);
    // This must be a copy: a reference would advance together with the shared generator and hide a
    // draw.
    SystemRandom untouched = MiscUtility::RNG();

    EXPECT_TRUE(MiscUtility::Shuffled(std::vector<std::string>{}).empty());
    EXPECT_EQ(MiscUtility::Shuffled(std::vector<std::string>{"only"}),
              std::vector<std::string>{"only"});
    std::vector<int> single{5};
    MiscUtility::Shuffle(single);

    EXPECT_EQ(Draws(MiscUtility::RNG(), 8), Draws(untouched, 8));
}

TEST(MiscUtilityShuffle, DrawsFromTheBackOncePerStep) {
    MiscUtility::RNG() = SystemRandom(3);
    std::vector<int> shuffled = Iota(12);
    MiscUtility::Shuffle(shuffled);

    // The same steps by hand: k from [0, n), then n shrinks, then n and k swap.
    SystemRandom rng(3);
    std::vector<int> expected = Iota(12);
    // Twelve elements take eleven draws, with n from 12 down to 2. When k equals the shrunken n,
    // the element is swapped with itself and stays.
    for (int32_t n = 12; n > 1;) {
        const int32_t k = rng.Next(n);
        --n;
        std::swap(expected[static_cast<size_t>(n)], expected[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(shuffled, expected);
    EXPECT_EQ(Draws(MiscUtility::RNG(), 4), Draws(rng, 4));
}

TEST(MiscUtilityShuffle, SameSeedGivesTheSameOrder) {
    MiscUtility::RNG() = SystemRandom(99);
    const std::vector<int> first = MiscUtility::Shuffled(Iota(30));
    MiscUtility::RNG() = SystemRandom(99);
    const std::vector<int> second = MiscUtility::Shuffled(Iota(30));
    MiscUtility::RNG() = SystemRandom(100);
    const std::vector<int> other = MiscUtility::Shuffled(Iota(30));

    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

// A second pass does not replay the first: it calls the generator again, so the counter goes on
// with 4, 5, 6.
TEST(MiscUtilityRepeat, CallsTheGeneratorOnlyWhileEnumerating) {
    int calls = 0;
    auto sequence = MiscUtility::Repeat([&calls] { return ++calls; }, 3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sequence.size(), 3);

    const std::vector<int> first(sequence.begin(), sequence.end());
    EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));

    std::vector<int> second;
    for (int value : sequence) second.push_back(value);
    EXPECT_EQ(second, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(calls, 6);
}

// The value is held until the iterator moves on, so two reads of one position cost one call.
TEST(MiscUtilityRepeat, ReadingOneElementTwiceCallsOnce) {
    int calls = 0;
    auto sequence = MiscUtility::Repeat([&calls] { return ++calls; }, 2);
    auto it = sequence.begin();
    EXPECT_EQ(*it, 1);
    EXPECT_EQ(*it, 1);
    ++it;
    EXPECT_EQ(*it, 2);
    EXPECT_EQ(calls, 2);
}

TEST(MiscUtilityRepeat, EmptyOrNegativeCountNeverCalls) {
    int calls = 0;
    for (int32_t count : {0, -4}) {
        auto sequence = MiscUtility::Repeat([&calls] { return ++calls; }, count);
        EXPECT_EQ(sequence.begin(), sequence.end());
    }
    EXPECT_EQ(calls, 0);
}

struct IndexCase {
    int32_t a, b, c;
    int32_t expected;
};

// A sum below zero gives the last index however far below it is: 0 - 7 over 5 is 4, not 3. Length
// 0 returns the plain sum, so 7 + 1 is 8. The kMax row needs a sum wider than 32 bits: 2147483648
// over 5 leaves 3.
TEST(MiscUtilityIndex, CycleListWrapsBothWays) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const IndexCase cases[] = {
        // index, delta, length
        {0, -1, 5, 4}, {4, 1, 5, 0}, {2, 1, 5, 3},   {3, 0, 5, 3},    {0, -7, 5, 4},
        {12, 1, 5, 3}, {7, 1, 0, 8}, {0, -1, 0, -1}, {kMax, 1, 5, 3}, {0, 1, 1, 0},
    };
    for (const IndexCase& c : cases) {
        EXPECT_EQ(MiscUtility::CycleList(c.a, c.b, c.c), c.expected)
            << c.a << " + " << c.b << " over " << c.c;
    }
}

// Only the input is compared with min, not the wrapped result: 1 with max 4 and min 2 gives 3,
// while 9 wraps to 1 and stays there. A max of 0 returns n unchanged.
TEST(MiscUtilityIndex, WrappedClampWrapsBelowMaxAndFallsToTheLastUnderMin) {
    const IndexCase cases[] = {
        // n, max, min
        {5, 3, 0, 2}, {2, 3, 0, 2}, {-1, 3, 0, 2}, {7, 0, 0, 7},
        {1, 4, 2, 3}, {9, 4, 2, 1}, {2, 4, 2, 2},
    };
    for (const IndexCase& c : cases) {
        EXPECT_EQ(MiscUtility::WrappedClamp(c.a, c.b, c.c), c.expected)
            << c.a << " max " << c.b << " min " << c.c;
    }
}

}  // namespace
}  // namespace openhouse
