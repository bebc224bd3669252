// The chat-message dialogue screen as the bot plays it through the executable: every level
// runs its three picks in order and goes on to interior design.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace openhouse {
namespace {

using Json = nlohmann::json;

// Runs the executable once to its end, then judges it only by its exit code and the trace it
// wrote, one JSON object per line, grouped by level.
TEST(ChatDialogueTrace, TheBotFinishesTwoLevelsWithThreePicksEach) {
    const testing::ScopedTempDir tmp("chat-trace");
    const std::string dir = tmp.path();
    const std::string trace = dir + "/trace.jsonl";
    const testing::RunResult run = testing::RunOpenhouse(
        "--headless --autoplay --levels 2 --dialogue chat --seed 5 "
        "--save-dir " +
        dir + "/save --trace " + trace);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<Json> lines;
    std::ifstream in(trace);
    // With exceptions off, a malformed line becomes a discarded value instead of throwing, and the
    // loop below fails on it.
    for (std::string l; std::getline(in, l);) lines.push_back(Json::parse(l, nullptr, false));

    std::map<int, std::vector<int>> steps;
    std::map<int, bool> designed;
    for (const Json& e : lines) {
        ASSERT_FALSE(e.is_discarded());
        const int level = e["level"].get<int>();
        // An entry appears only when a level has a pick, so the map's size later counts the levels
        // that were really played.
        if (e["event"] == "pick") steps[level].push_back(e["step"].get<int>());
        if (e["event"] == "state" && e["from"] == "Dialogue" && e["to"] == "Design")
            designed[level] = true;
        if (e["event"] == "log") {
            EXPECT_NE(e["severity"], "error") << e["message"];
        }
    }
    ASSERT_EQ(steps.size(), 2u);
    for (const auto& [level, list] : steps) {
        EXPECT_EQ(list, (std::vector<int>{0, 1, 2})) << "level " << level;
        // Indexing adds false for a level that never went from Dialogue to Design, so a missing
        // transition fails here.
        EXPECT_TRUE(designed[level]) << "level " << level;
    }
}

}  // namespace
}  // namespace openhouse
