// The game's outbox against a real collector store: an upload cut off at any step loses and
// doubles nothing, the player's switch keeps everything on the device, failures back off,
// refusals are handled. The transport hands each request straight to the collector (no
// socket), failing where a case says; time is pumped, never waited for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collector/collector_server.h"
#include "collector_fixture.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/analytics.h"
#include "platform/services/analytics_upload.h"
#include "platform/services/settings.h"

namespace openhouse {
namespace {

using collector::CollectorServer;
using testing::StoreKind;

// The network between the game and the collector.
class Link final : public UploadTransport {
public:
    enum class Fate {
        Deliver,      // the collector answers
        Unreachable,  // nothing gets through (no route, the collector stopped)
        Held,         // sent, no answer yet
        ReplyLost,    // the collector stores it, the answer never comes back
        Portal,       // a 200 from something that is not the collector
    };
    explicit Link(CollectorServer& server) : server_(server) {}
    Fate fate = Fate::Deliver;
    int sent = 0;
    std::vector<std::string> bodies;

    void Send(const UploadRequest& request) override {
        ++sent;
        bodies.push_back(request.body);
        pending_ = true;
        answered_ = false;
        if (fate == Fate::Deliver || fate == Fate::ReplyLost) {
            collector::Answer a = server_.HandleEvents(request.key, request.body);
            reply_ = {a.status, a.body, ""};
            answered_ = fate == Fate::Deliver;
        } else if (fate == Fate::Unreachable) {
            reply_ = {0, "", "Couldn't connect to server"};
            answered_ = true;
        } else if (fate == Fate::Portal) {
            reply_ = {200, "<html>Welcome to the airport wifi</html>", ""};
            answered_ = true;
        }
    }
    bool Poll(UploadReply& reply) override {
        if (!pending_ || !answered_) return false;
        pending_ = false;
        reply = reply_;
        return true;
    }
    bool Wait(UploadReply& reply, double) override { return Poll(reply); }

private:
    CollectorServer& server_;
    bool pending_ = false, answered_ = false;
    UploadReply reply_;
};

class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        save = testing::MakeTempDir("upload");
        NewEngine();
        store = db.Open();
        ASSERT_TRUE(store);
        server = std::make_unique<CollectorServer>(*store, "build-key", limits);
    }
    void TearDown() override {
        uploader.reset();
        engine_.reset();
        std::filesystem::remove_all(save);
    }
    // The game's services for one run, on the save folder: its settings and its queue.
    void NewEngine() {
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
        ASSERT_TRUE(Settings::Open(save));
        AnalyticsClient::SetQueueFolder(save);
    }
    // A new run of the game: the settings read again, the queue recovered from the file, a
    // new uploader.
    Link& Run() {
        uploader.reset();
        NewEngine();
        auto link = std::make_unique<Link>(*server);
        Link& l = *link;
        uploader = std::make_unique<AnalyticsUploader>(save, std::move(link), uploadLimits);
        uploader->SetEndpoint("http://127.0.0.1:9", "build-key");
        return l;
    }
    void Level(int level) {
        char text[8];
        std::snprintf(text, sizeof text, "%05d", level);
        AnalyticsClient::Progression(ProgressionStatus::Start, text);
        AnalyticsClient::Design("dialogue:step1:right");
        AnalyticsClient::Progression(ProgressionStatus::Complete, text);
    }
    void Pump(double seconds, double step = 1.0 / 60) {
        for (double t = 0; t < seconds; t += step) uploader->Pump(step);
    }
    Json Summary() { return Json::parse(server->HandleSummary().body, nullptr, false); }
    std::string Read(const std::string& name) {
        std::ifstream in(save + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(save + "/" + name, std::ios::binary) << text;
    }
    size_t QueuedLines() {
        const std::string q = Read("analytics-queue.jsonl");
        return static_cast<size_t>(std::count(q.begin(), q.end(), '\n'));
    }

    std::unique_ptr<Engine> engine_;
    testing::StoreFixture db{StoreKind::Sqlite};
    std::unique_ptr<collector::EventStore> store;
    collector::BatchLimits limits;
    UploadLimits uploadLimits;
    std::unique_ptr<CollectorServer> server;
    std::unique_ptr<AnalyticsUploader> uploader;
    std::string save;
};

enum class CutAt { BeforeSend, AfterSendBeforeAck, AfterAckBeforeRemoval, DuringTheRemoval };

class UploadCut : public Upload, public ::testing::WithParamInterface<CutAt> {};

std::string CutName(const ::testing::TestParamInfo<CutAt>& info) {
    switch (info.param) {
        case CutAt::BeforeSend:
            return "BeforeSend";
        case CutAt::AfterSendBeforeAck:
            return "AfterSendBeforeAck";
        case CutAt::AfterAckBeforeRemoval:
            return "AfterAckBeforeRemoval";
        case CutAt::DuringTheRemoval:
            return "DuringTheRemoval";
    }
    return "?";
}

// A run plays two levels and is cut off (the process dies) in the middle of its upload; the
// next run plays one more level with the collector reachable. Every event arrives once.
TEST_P(UploadCut, AnUploadCutOffAnywhereLosesAndDoublesNothing) {
    Link& first = Run();
    Level(0);
    Level(1);
    const std::string queueBefore = Read("analytics-queue.jsonl");
    switch (GetParam()) {
        case CutAt::BeforeSend:
            first.fate = Link::Fate::Held;
            break;
        case CutAt::AfterSendBeforeAck:
            first.fate = Link::Fate::ReplyLost;
            break;
        case CutAt::AfterAckBeforeRemoval:
        case CutAt::DuringTheRemoval:
            first.fate = Link::Fate::Deliver;
            break;
    }
    Pump(0.1);
    EXPECT_EQ(first.sent, 1);
    if (GetParam() == CutAt::AfterAckBeforeRemoval) {
        // The install file says delivered, the queue was never rewritten.
        EXPECT_EQ(QueuedLines(), 0u);
        Write("analytics-queue.jsonl", queueBefore);
    } else if (GetParam() == CutAt::DuringTheRemoval) {
        // The rewrite got as far as half of its temporary file.
        Write("analytics-queue.jsonl", queueBefore);
        Write("analytics-queue.jsonl.tmp", queueBefore.substr(0, queueBefore.size() / 2));
    }
    const int64_t storedAfterCut = Summary()["events"].get<int64_t>();
    EXPECT_EQ(storedAfterCut, GetParam() == CutAt::BeforeSend ? 0 : 6);

    Run();
    Level(2);
    Pump(1);
    Json s = Summary();
    EXPECT_EQ(s["events"], 9);
    EXPECT_EQ(s["progression"]["complete"], 3);
    EXPECT_EQ(s["progression"]["start"], 3);
    EXPECT_EQ(QueuedLines(), 0u) << "what was delivered left the queue";
    EXPECT_EQ(uploader->DeliveredThrough(), 9);
}

INSTANTIATE_TEST_SUITE_P(Steps, UploadCut,
                         ::testing::Values(CutAt::BeforeSend, CutAt::AfterSendBeforeAck,
                                           CutAt::AfterAckBeforeRemoval, CutAt::DuringTheRemoval),
                         CutName);

TEST_F(Upload, TheInstallIdIsMadeOnceAndNumbersAreNeverGivenOutTwice) {
    Run();
    Level(0);
    Pump(0.1);
    const std::string id = uploader->InstallId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(QueuedLines(), 0u);  // everything delivered: the queue file is empty
    // The next run finds an empty queue; its numbers go on after the delivered ones, so the
    // collector takes its events as new ones, not as duplicates.
    Run();
    EXPECT_EQ(uploader->InstallId(), id);
    EXPECT_EQ(AnalyticsClient::NextSequence(), 4);
    Level(1);
    Pump(0.1);
    EXPECT_EQ(Summary()["events"], 6);
    EXPECT_EQ(Summary()["installs"], 1);
    EXPECT_NE(Read(AnalyticsUploader::kInstallFile).find(id), std::string::npos);
}

TEST_F(Upload, SwitchedOffNothingLeavesTheDevice) {
    Settings::SetInt(AnalyticsUploader::kSharingKey, 0);
    Link& link = Run();
    EXPECT_FALSE(uploader->Sharing());
    Level(0);
    Pump(600, 0.5);
    EXPECT_EQ(link.sent, 0);
    EXPECT_TRUE(uploader->Flush(1));
    EXPECT_EQ(link.sent, 0);
    EXPECT_EQ(QueuedLines(), 3u) << "kept in the queue on the device";
    // Turned on again: what was played meanwhile stays on the device for good; what follows
    // is sent.
    uploader->SetSharing(true);
    Level(1);
    Pump(1);
    EXPECT_EQ(link.sent, 1);
    Json s = Summary();
    EXPECT_EQ(s["events"], 3);
    EXPECT_NE(link.bodies[0].find("\"progression\":\"00001\""), std::string::npos);
    EXPECT_EQ(link.bodies[0].find("\"progression\":\"00000\""), std::string::npos);
    EXPECT_EQ(QueuedLines(), 0u) << "passed over, they left the queue with the delivery";
    // Nor does a later run send them.
    Link& next = Run();
    Pump(10);
    EXPECT_EQ(next.sent, 0);
    EXPECT_EQ(Summary()["events"], 3);
}

TEST_F(Upload, FailuresWaitLongerEachTimeAndNeverBlock) {
    Link& link = Run();
    link.fate = Link::Fate::Unreachable;
    Level(0);
    // Tries at 0 s, then after about 2, 4, 8, 16 s (three quarters to all of each wait).
    std::vector<double> tries;
    for (double t = 0; t < 40; t += 0.05) {
        const int before = link.sent;
        uploader->Pump(0.05);
        if (link.sent > before) tries.push_back(t);
    }
    ASSERT_GE(tries.size(), 5u);
    for (size_t i = 1; i < 5; ++i) {
        const double wait = tries[i] - tries[i - 1], full = 2.0 * (1 << (i - 1));
        EXPECT_GE(wait, 0.75 * full - 0.1) << "try " << i;
        EXPECT_LE(wait, full + 0.1) << "try " << i;
    }
    EXPECT_EQ(Summary()["events"], 0);
    EXPECT_EQ(QueuedLines(), 3u);
    EXPECT_FALSE(uploader->Flush(1)) << "the collector is still away";
    // Back: the next try delivers, and a failure after that starts from the short wait again.
    link.fate = Link::Fate::Deliver;
    Pump(70);  // the sixth wait is at most 64 s
    EXPECT_EQ(Summary()["events"], 3);
    EXPECT_EQ(uploader->Failures(), 0);
    EXPECT_EQ(QueuedLines(), 0u);
}

TEST_F(Upload, AnAnswerThatIsNotTheCollectorsKeepsTheBatch) {
    Link& link = Run();
    link.fate = Link::Fate::Portal;
    Level(0);
    Pump(0.1);
    EXPECT_EQ(link.sent, 1);
    EXPECT_EQ(QueuedLines(), 3u);
    EXPECT_EQ(uploader->DeliveredThrough(), 0);
    EXPECT_GT(uploader->SecondsUntilRetry(), 1.0);
}

// The collector takes three events a batch and refuses one event outright (its id is too
// long): batches are halved until they fit, the refused event alone is dropped.
TEST_F(Upload, OversizedBatchesAreHalvedAndARefusedEventIsDroppedAlone) {
    limits.maxEvents = 3;
    server = std::make_unique<CollectorServer>(*store, "build-key", limits);
    Link& link = Run();
    Level(0);
    AnalyticsClient::Design(std::string(300, 'x'));
    Level(1);
    Pump(2);
    Json s = Summary();
    EXPECT_EQ(s["events"], 6);
    EXPECT_EQ(s["progression"]["complete"], 2);
    EXPECT_EQ(uploader->DeliveredThrough(), 7);
    EXPECT_EQ(QueuedLines(), 0u);
    auto events = [](const std::string& body) {
        return std::count(body.begin(), body.end(), '\n');
    };
    ASSERT_GE(link.bodies.size(), 4u);
    EXPECT_EQ(events(link.bodies[0]), 7) << "the whole queue first";
    for (size_t i = 1; i < link.bodies.size(); ++i) EXPECT_LE(events(link.bodies[i]), 3) << i;
}

TEST_F(Upload, TheBuildKeyIsTheGamesOwn) {
    Link& link = Run();
    uploader->SetEndpoint("http://127.0.0.1:9", "not-the-key");
    Level(0);
    Pump(1);
    EXPECT_GE(link.sent, 1);
    EXPECT_EQ(Summary()["events"], 0);
    EXPECT_EQ(QueuedLines(), 3u) << "a wrong key keeps the events for a build that has it";
    uploader->SetEndpoint("http://127.0.0.1:9", "build-key");
    Pump(10);
    EXPECT_EQ(Summary()["events"], 3);
}

TEST(UploadUrl, OnlyPlainHttpAddressesAreUsed) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://127.0.0.1:8787", true},
        {"https://stats.example.org/game", true},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///path", false},
        {"http://a b", false},
        {"http://host\r\nX-Evil: 1", false},
        {"127.0.0.1:8787", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AnalyticsUpload::IsUsableUrl(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace openhouse
