// The bot furnishes six houses through the real designer and rewards screens; the trace shows
// the money add up and the customer's reaction follow the share spent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_binary.h"

namespace openhouse {
namespace {

// Every house of the street has three upgrade locations (the street's generator makes them).
constexpr int kLocationsPerHouse = 3;

struct Level {
    int64_t budget = -1;
    int checkouts = 0;
    int64_t charged = 0;
    int reactions = 0;
    double share = 0;
    bool positive = false;
};

TEST(DesignAutoplay, SixLevelsSpendTheBudgetAndReactToTheShare) {
    const testing::ScopedTempDir tmp("design-autoplay");
    const std::string save = tmp.path();
    const std::string trace = save + "/trace.jsonl";
    const testing::RunResult run = testing::RunOpenhouse(
        "--headless --autoplay --levels 6 --seed 7 --save-dir " + save + " --trace " + trace);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::map<int64_t, Level> levels;
    std::ifstream in(trace);
    int64_t cart = 0;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        ASSERT_FALSE(j.is_discarded()) << line;
        const std::string event = j.value("event", "");
        Level& l = levels[j.value("level", int64_t{-1})];
        if (event == "design") {
            l.budget = j["budget"].get<int64_t>();
        } else if (event == "purchase") {
            cart = j["cart"].get<int64_t>();
            EXPECT_GE(j["budget"].get<int64_t>(), cart) << line;
        } else if (event == "checkout") {
            ++l.checkouts;
            l.charged += j["cost"].get<int64_t>();
            EXPECT_EQ(j["budget"].get<int64_t>(), l.budget - l.charged) << line;
        } else if (event == "reaction") {
            ++l.reactions;
            l.share = j["share"].get<double>();
            l.positive = j["positive"].get<bool>();
        }
    }
    // The run stops as the seventh level's scene starts, before its design.
    std::erase_if(levels, [](const auto& entry) {
        return entry.second.budget < 0 && entry.second.checkouts == 0;
    });
    ASSERT_EQ(levels.size(), 6u);
    int happy = 0, angry = 0;
    for (auto& [number, l] : levels) {
        EXPECT_EQ(l.checkouts, kLocationsPerHouse) << "level " << number;
        ASSERT_EQ(l.reactions, 1) << "level " << number;
        ASSERT_GT(l.budget, 0);
        const float share = static_cast<float>(l.charged) / static_cast<float>(l.budget);
        EXPECT_FLOAT_EQ(static_cast<float>(l.share), share) << "level " << number;
        EXPECT_EQ(l.positive, share > 0.6f && share <= 1.0f) << "level " << number;
        (l.positive ? happy : angry)++;
    }
    EXPECT_GT(happy, 0);
    EXPECT_GT(angry, 0);
}

}  // namespace
}  // namespace openhouse
