// The real game uploading to a collector over HTTP: the levels of a run arrive; levels played
// while the collector is away arrive when it is back, each counted once; with the player's
// switch off nothing arrives at all.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "collector/collector_server.h"
#include "collector_fixture.h"
#include "platform/core/json.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

using collector::CollectorServer;

// The collector runs on a thread of this process, while the game is a process of its own that
// reaches it by port. The store belongs to the fixture and not to the server, so the counts carry
// on when the server is stopped and started again.
class GameUpload : public ::testing::Test {
protected:
    void SetUp() override {
        store = db.Open();
        ASSERT_TRUE(store);
        save = testing::MakeTempDir("game-upload");
        Serve(0);
    }
    void TearDown() override {
        StopServing();
        std::filesystem::remove_all(save);
    }
    // Port 0 lets the system pick a free one, which is read back into port for the game's address.
    // The wait at the end makes sure the serving loop is running before a game, or Stop, can come.
    void Serve(int onPort) {
        server = std::make_unique<CollectorServer>(*store, "", collector::BatchLimits{});
        std::string why;
        ASSERT_TRUE(server->Bind("127.0.0.1", onPort, why)) << why;
        port = server->Port();
        serving = std::thread([this] { server->Serve(); });
        while (!server->Serving()) std::this_thread::yield();
    }
    // The thread uses the server through this, so it has to be joined before the server is
    // destroyed. Without a server it does nothing, so TearDown may follow a test that already
    // stopped it.
    void StopServing() {
        if (!server) return;
        server->Stop();
        serving.join();
        server.reset();
    }
    testing::RunResult Play(int levels, int seed) {
        return testing::RunOpenhouse("--headless --autoplay --mute --levels " +
                                     std::to_string(levels) + " --seed " + std::to_string(seed) +
                                     " --save-dir " + save +
                                     " --analytics-url http://127.0.0.1:" + std::to_string(port));
    }
    // Asks a second server object that is never bound to a port, so the counts can be read while
    // the collector is away.
    Json Summary() {
        CollectorServer reader(*store, "", collector::BatchLimits{});
        return Json::parse(reader.HandleSummary().body, nullptr, false);
    }
    size_t QueuedLines() {
        std::ifstream in(save + "/analytics-queue.jsonl");
        return static_cast<size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }

    testing::StoreFixture db{testing::StoreKind::Sqlite};
    std::unique_ptr<collector::EventStore> store;
    std::unique_ptr<CollectorServer> server;
    std::thread serving;
    int port = 0;
    std::string save;
};

TEST_F(GameUpload, LevelsPlayedWhileTheCollectorIsAwayArriveOnceItIsBack) {
    testing::RunResult r = Play(3, 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Summary()["progression"]["complete"], 3);
    EXPECT_EQ(QueuedLines(), 0u);

    StopServing();
    r = Play(2, 2);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the collector is away"), std::string::npos) << r.output;
    EXPECT_EQ(Summary()["progression"]["complete"], 3);
    EXPECT_GT(QueuedLines(), 0u) << "kept for later";

    Serve(port);
    r = Play(1, 3);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Json s = Summary();
    // One new level and the two still queued join the three already stored: 3 + 2 + 1 = 6.
    EXPECT_EQ(s["progression"]["complete"], 6);
    EXPECT_EQ(s["installs"], 1);
    // Levels 0 to 5 completed and level 6 started: each level in the funnel once.
    EXPECT_EQ(s["funnel"], (Json{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(QueuedLines(), 0u);
}

TEST_F(GameUpload, WithTheSwitchOffNothingArrives) {
    std::ofstream(save + "/settings.json") << "{\"SharePlayStatistics\": 0}\n";
    testing::RunResult r = Play(2, 4);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Summary()["events"], 0);
    // The events were made and queued, so the zero above means they were held back.
    EXPECT_GT(QueuedLines(), 0u);
    EXPECT_FALSE(std::filesystem::exists(save + "/analytics-install.json"))
        << "no install id is even made";
}

}  // namespace
}  // namespace openhouse
