// The analytics client's queue file: numbered lines that go on across runs, a last line cut
// by a crash dropped at start-up, and the size limit keeping the newest whole lines.
#include "platform/services/analytics.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

class AnalyticsQueue : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        dir = testing::MakeTempDir("queue");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The next run of the game: a fresh engine, whose client has no queue until it is given one.
    void NextRun() {
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }
    std::string Path() const { return dir + "/analytics-queue.jsonl"; }
    std::string Text() const {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The seq of every line; -1 for a line that is not a whole event.
    std::vector<int64_t> Sequences() const {
        std::vector<int64_t> out;
        std::istringstream in(Text());
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            out.push_back(j.is_object() && j.contains("seq") ? j["seq"].get<int64_t>() : -1);
        }
        return out;
    }
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(EngineOptions{});
    std::string dir;
};

TEST_F(AnalyticsQueue, NumbersGoOnAcrossRuns) {
    AnalyticsClient::SetQueueFolder(dir);
    AnalyticsClient::Progression(ProgressionStatus::Start, "00000");
    AnalyticsClient::Progression(ProgressionStatus::Complete, "00000");
    NextRun();
    AnalyticsClient::SetQueueFolder(dir);
    AnalyticsClient::Design("menu");
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(Text().back(), '\n');
}

// A line's fields stay in the order they were written (number, time, kind, the event's own,
// then the initialised flag), not sorted by name: readers of the queue see events as sent.
TEST_F(AnalyticsQueue, ALineKeepsItsFieldsInWrittenOrder) {
    AnalyticsClient::SetQueueFolder(dir);
    AnalyticsClient::Ad(AdAction::Show, AdType::Banner, "sdk", "menu");
    const std::string line = Text();
    size_t last = 0;
    for (const char* key :
         {"seq", "time", "kind", "action", "type", "sdk", "placement", "initialized"}) {
        const size_t at = line.find("\"" + std::string(key) + "\":");
        ASSERT_NE(at, std::string::npos) << key << " in " << line;
        EXPECT_GE(at, last) << key << " is out of order in " << line;
        last = at;
    }
}

TEST_F(AnalyticsQueue, ALastLineCutByACrashIsDroppedAndTheRestKept) {
    AnalyticsClient::SetQueueFolder(dir);
    AnalyticsClient::Progression(ProgressionStatus::Start, "00004");
    AnalyticsClient::Progression(ProgressionStatus::Complete, "00004");
    const std::string whole = Text();
    {
        std::ofstream out(Path(), std::ios::app | std::ios::binary);
        out << R"({"seq":3,"time":17,"kind":"progre)";  // the power went here
    }
    NextRun();
    AnalyticsClient::SetQueueFolder(dir);
    EXPECT_EQ(Text(), whole);
    AnalyticsClient::Progression(ProgressionStatus::Start, "00005");
    // The cut event was never sent: its number is given out again, nothing is skipped.
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(AnalyticsQueue, TheSizeLimitRotatesOutTheOldestWholeLines) {
    AnalyticsClient::SetQueueFolder(dir);
    const size_t limit = 600;
    AnalyticsClient::SetQueueLimit(limit);
    for (int i = 0; i < 40; ++i) AnalyticsClient::Design("tap", static_cast<float>(i));
    const std::vector<int64_t> seqs = Sequences();
    EXPECT_LE(Text().size(), limit);
    ASSERT_GE(seqs.size(), 3u);
    EXPECT_EQ(seqs.back(), 40);
    // Whole lines only, the newest ones, in order with no gaps.
    for (size_t i = 1; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], seqs[i - 1] + 1);
    EXPECT_GT(seqs.front(), 1);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(AnalyticsQueue, AFailedAppendLeavesTheFileAsItWas) {
    AnalyticsClient::SetQueueFolder(dir);
    AnalyticsClient::Design("first");
    const std::string before = Text();
    // The disk fills up mid-line: the file may grow by 10 bytes more, no further.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    tight.rlim_cur = before.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    AnalyticsClient::Design("second");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Text(), before);
    // Nothing was given out for the lost event: the next one follows on.
    AnalyticsClient::Design("third");
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{1, 2}));
}

// Whatever stands in the queue's place, the start neither blocks (a FIFO) nor reads without
// end (a device): it is reported, and the game plays on without queueing.
TEST_F(AnalyticsQueue, AQueueThatIsNoRegularFileIsReportedAndNeverRead) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        auto sink = Log::AddSink([&errors](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors.push_back(m);
        });
        c.make(Path());
        NextRun();
        AnalyticsClient::SetQueueFolder(dir);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(Path()), std::string::npos) << errors[0];
        EXPECT_TRUE(AnalyticsClient::QueuePath().empty());
        AnalyticsClient::Design("menu");  // traced, not queued, and nothing blocks
        EXPECT_EQ(errors.size(), 1u);
        std::filesystem::remove(Path());
    }
}

TEST_F(AnalyticsQueue, NumbersPastWhatAQueueCanHoldAreLeftOutOfTheNumbering) {
    const int64_t past = (int64_t{1} << 53) - 1;  // one more is past what a double holds exactly
    struct Case {
        int64_t stored;
        int64_t next;  // after lines 1 and 2 and the stored one
    };
    const Case cases[] = {{INT64_MAX, 3}, {INT64_MAX - 1, 3}, {past + 1, 3}, {past - 1, past}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::ofstream(Path(), std::ios::trunc)
            << "{\"seq\":1}\n{\"seq\":" << c.stored << "}\n{\"seq\":2}\n";
        NextRun();
        AnalyticsClient::SetQueueFolder(dir);
        EXPECT_EQ(AnalyticsClient::NextSequence(), c.next);
        AnalyticsClient::Design("menu");
        EXPECT_EQ(Sequences().back(), c.next);
    }
    // The last number a queue can give out is given once, and then no more.
    AnalyticsClient::Design("after");
    EXPECT_EQ(Sequences().back(), past);
    EXPECT_EQ(AnalyticsClient::NextSequence(), past + 1);
}

TEST_F(AnalyticsQueue, ARewriteThatNeverReachedItsRenameIsRemoved) {
    std::ofstream(Path()) << "{\"seq\":1}\n";
    std::ofstream(Path() + ".tmp") << "{\"seq\":1}\n{\"seq";  // killed mid-rewrite
    AnalyticsClient::SetQueueFolder(dir);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
    EXPECT_EQ(AnalyticsClient::NextSequence(), 2);
}

TEST_F(AnalyticsQueue, WithoutAFolderEventsAreNotQueuedAnywhere) {
    AnalyticsClient::SetQueueFolder("");
    AnalyticsClient::Design("menu");
    EXPECT_TRUE(AnalyticsClient::QueuePath().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace openhouse
