// The trace file and the analytics queue: one JSON object a line, fields in a fixed order,
// text escaped, every analytics event in both files.
#include "platform/services/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/services/settings.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that can't be opened gives an empty list, so callers see it as a wrong line count. Lines
// split at raw newlines, so an unescaped newline in a text shows up as an extra line.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Each case starts with an open trace in the fixture's save folder; if Open fails, SetUp stops the
// case with its error.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Trace::Open(tracePath_.string(), &error)) << error;
    }
    void TearDown() override { Trace::Close(); }
    // Closing first completes the file before it is read. Later writes would be dropped, so a case
    // calls this after its last Write; TearDown then closes once more, which Close has to accept.
    std::vector<std::string> TraceLines() {
        Trace::Close();
        return ReadLines(tracePath_);
    }

    // Must stay above tracePath_, whose initializer reads f_.saveDir: members are built in the
    // order they are declared.
    testing::EngineFixture f_{true};
    fs::path tracePath_ = fs::path(f_.saveDir) / "run.jsonl";
};

TEST_F(TraceTest, LineStartsWithFrameLevelAndEventThenTheFieldsInOrder) {
    Settings::SetInt("Level", 4);
    // Three frames run before the write, hence frame 3 in the expected line; level 4 comes from
    // the setting above.
    f_.Frames(3);
    // 1 << 40 is 1099511627776, too big for 32 bits, and 0.25 is exact as a float, so it has no
    // stray digits to print.
    Trace::Write("choice", {{"cost", 250000},
                            {"big", int64_t{1} << 40},
                            {"share", 0.25f},
                            {"positive", true},
                            {"negative", false},
                            {"name", "Ann"}});
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "{\"frame\":3,\"level\":4,\"event\":\"choice\",\"cost\":250000,"
              "\"big\":1099511627776,\"share\":0.25,\"positive\":true,\"negative\":false,"
              "\"name\":\"Ann\"}");
}

TEST_F(TraceTest, TextIsEscapedSoEachLineReadsBackAsTheSameStrings) {
    const std::vector<std::string> texts = {
        "plain",    "say \"hi\"", "back\\slash", "two\nlines", "tab\there",
        "cr\rhere", "\x01\x1f",   "caf\xc3\xa9", "a/b",        "",
    };
    // The same text serves as event, key and value, so escaping is checked in all three places. A
    // text must therefore not equal a standard key such as "event" or "frame".
    for (const std::string& t : texts) Trace::Write(t, {{t, t}});
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The false turns parse exceptions off: a bad line comes back discarded and fails the
        // assert below, with the line shown by the scoped trace.
        json j = json::parse(lines[i], nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_EQ(j["event"], texts[i]);
        EXPECT_EQ(j[texts[i]], texts[i]);
    }
}

TEST_F(TraceTest, NumbersWithoutAJsonFormAreWrittenAsNull) {
    // JSON has no NaN or infinity. The 1e-30 guards the other side: written with a few fixed
    // decimals it would turn into 0.
    Trace::Write("odd", {{"nan", std::numeric_limits<double>::quiet_NaN()},
                         {"inf", -std::numeric_limits<float>::infinity()},
                         {"tiny", 1e-30}});
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    json j = json::parse(lines[0], nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << lines[0];
    EXPECT_TRUE(j["nan"].is_null());
    EXPECT_TRUE(j["inf"].is_null());
    EXPECT_DOUBLE_EQ(j["tiny"].get<double>(), 1e-30);
}

TEST_F(TraceTest, NothingIsWrittenWhileClosedAndABadPathIsAnError) {
    Trace::Close();
    EXPECT_FALSE(Trace::IsOpen());
    Trace::Write("lost", {});
    std::string error;
    // The folder "missing" is not created here, and Open is expected to fail rather than make it.
    const std::string bad = (fs::path(f_.saveDir) / "missing" / "run.jsonl").string();
    EXPECT_FALSE(Trace::Open(bad, &error));
    EXPECT_EQ(error, "cannot open trace file " + bad);
    EXPECT_FALSE(Trace::IsOpen());
    // Opens the same path as SetUp did, so the single line expected below also shows that "lost"
    // left nothing behind.
    ASSERT_TRUE(Trace::Open(tracePath_.string(), &error));
    Trace::Write("kept", {});
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["event"], "kept");
}

TEST_F(TraceTest, AnalyticsEventsGoToTheTraceAndOneLineEachToTheQueue) {
    AnalyticsClient::SetQueueFolder(f_.saveDir);
    AnalyticsClient::Progression(ProgressionStatus::Start, "00003");
    AnalyticsClient::Initialize();
    AnalyticsClient::Progression(ProgressionStatus::Complete, "00003");
    AnalyticsClient::Progression(ProgressionStatus::Fail, "00004");
    // Left raw, this newline would split the record and give seven lines instead of six.
    AnalyticsClient::Design("shop:open\nnow");
    AnalyticsClient::Design("score", 2.5f);
    AnalyticsClient::Ad(AdAction::RewardReceived, AdType::RewardedVideo, "sdk", "end");

    // What each event says, in both files.
    const std::vector<json> expected = {
        {{"kind", "progression"}, {"status", "start"}, {"progression", "00003"}},
        {{"kind", "progression"}, {"status", "complete"}, {"progression", "00003"}},
        {{"kind", "progression"}, {"status", "fail"}, {"progression", "00004"}},
        {{"kind", "design"}, {"id", "shop:open\nnow"}},
        {{"kind", "design"}, {"id", "score"}, {"value", 2.5}},
        {{"kind", "ad"},
         {"action", "reward_received"},
         {"type", "rewarded_video"},
         {"sdk", "sdk"},
         {"placement", "end"}},
    };
    // Nothing closes the queue before this read, so each event has to be in the file once its call
    // returns.
    const std::vector<std::string> queue =
        ReadLines(fs::path(f_.saveDir) / "analytics-queue.jsonl");
    const std::vector<std::string> trace = TraceLines();
    ASSERT_EQ(queue.size(), expected.size());
    ASSERT_EQ(trace.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        json q = json::parse(queue[i], nullptr, false);
        json t = json::parse(trace[i], nullptr, false);
        ASSERT_TRUE(q.is_object()) << queue[i];
        ASSERT_TRUE(t.is_object()) << trace[i];
        EXPECT_EQ(t["event"], "analytics");
        // Just the expected keys are compared, so extra fields such as frame do no harm. A missing
        // key reads as null through [] and fails the comparison instead of throwing.
        for (auto& [key, value] : expected[i].items()) {
            EXPECT_EQ(q[key], value) << key;
            EXPECT_EQ(t[key], value) << key;
        }
        EXPECT_EQ(q["initialized"], i > 0);  // the first was sent before Initialize
    }
}

}  // namespace
}  // namespace openhouse
