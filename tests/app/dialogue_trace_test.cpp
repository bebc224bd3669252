// The dialogue as the bot plays it through the executable: three picks a level, in order,
// scored against the step's desire, each answered by one of the customer's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dialogue/dialogue_option.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

using Json = nlohmann::json;

// Keeps malformed lines as discarded values, so callers must check each element before reading its
// fields. A file that cannot be opened gives an empty list, which the test notices because no
// level has any picks.
std::vector<Json> ReadTrace(const std::string& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(Json::parse(l, nullptr, false));
    return lines;
}

bool OneOf(const std::array<std::string, 3>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Walks the trace in the order it was written, checking each pick against its own options and the
// next speech, then checks the totals per level.
TEST(DialogueTrace, EveryLevelHasThreePicksInOrderAnsweredByTheRightKindOfLine) {
    const testing::ScopedTempDir tmp("dialogue-trace");
    const std::string dir = tmp.path();
    const std::string trace = dir + "/trace.jsonl";
    const testing::RunResult run = testing::RunOpenhouse(
        "--headless --autoplay --levels 3 --seed 11 --save-dir " + dir + "/save --trace " + trace);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Json> lines = ReadTrace(trace);

    std::map<int, std::vector<Json>> picks;
    std::map<int, bool> reachedDesign;
    // Goes by index because each pick has to search forward from its own position.
    for (size_t i = 0; i < lines.size(); ++i) {
        const Json& e = lines[i];
        ASSERT_FALSE(e.is_discarded());
        const int level = e["level"].get<int>();
        if (e["event"] == "pick") {
            // Looking up a level for the first time adds false, so picks pass until the level's
            // change to Design is seen.
            ASSERT_FALSE(reachedDesign[level]) << "a pick after the dialogue ended";
            const std::vector<std::string> options = e["options"];
            ASSERT_EQ(options.size(), 3u);
            const int option = e["option"].get<int>();
            ASSERT_GE(option, 0);
            ASSERT_LT(option, 3);
            const bool correct = e["correct"].get<bool>();
            // Works the verdict out again instead of trusting the flag: with option 1, the pick is
            // correct exactly when options[1] equals the desire.
            EXPECT_EQ(correct, options[static_cast<size_t>(option)] == e["desire"]);
            picks[level].push_back(e);
            // The customer's answer to this pick comes next.
            auto speech = std::find_if(lines.begin() + static_cast<long>(i) + 1, lines.end(),
                                       [](const Json& j) { return j["event"] == "speech"; });
            // Must stop the test here, since the lines below dereference the iterator.
            ASSERT_NE(speech, lines.end());
            const std::string text = (*speech)["text"];
            EXPECT_EQ((*speech)["positive"].get<bool>(), correct);
            EXPECT_TRUE(
                OneOf(correct ? DialogueOption::PositiveResponse : DialogueOption::NegativeResponse,
                      text))
                << text;
        }
        if (e["event"] == "state" && e["from"] == "Dialogue") {
            EXPECT_EQ(e["to"], "Design");
            // All three picks have to be in by the time the dialogue is left; the check after the
            // loop alone would not show that.
            EXPECT_EQ(picks[level].size(), 3u);
            reachedDesign[level] = true;
        }
    }
    ASSERT_EQ(picks.size(), 3u);
    for (auto& [level, list] : picks) {
        // The length is asserted first because the next line indexes the list up to 2.
        ASSERT_EQ(list.size(), 3u) << "level " << level;
        for (int step = 0; step < 3; ++step) EXPECT_EQ(list[step]["step"].get<int>(), step);
        EXPECT_TRUE(reachedDesign[level]);
    }
}

}  // namespace
}  // namespace openhouse
