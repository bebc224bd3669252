// The collector on SQLite and on PostgreSQL: bad batches refused whole with their status,
// events kept once by install and seq, the summary the dashboard draws, several collectors on
// one database, and the HTTP face.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "collector/collector_server.h"
#include "collector_fixture.h"
#include "platform/core/json.h"

namespace openhouse {
namespace {

using collector::Answer;
using collector::BatchLimits;
using collector::CollectorServer;
using testing::DesignLine;
using testing::ProgressionLine;
using testing::StoreKind;

// An id the collector accepts. The shorter ones of 16 characters used further down are accepted
// too.
const std::string kInstall = "0123456789abcdef0123456789abcdef";

// Each TEST_P below runs once for every store kind, on a database of its own.
class Collector : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db = std::make_unique<testing::StoreFixture>(GetParam());
        // Skipping in SetUp also skips the test body, so no test runs with a null store when
        // PostgreSQL can't be had.
        if (!db->Unavailable().empty()) GTEST_SKIP() << db->Unavailable();
        store = db->Open();
        ASSERT_TRUE(store);
    }
    // Goes through the same handler as the HTTP route, so the tests see the JSON the dashboard
    // gets. A body that doesn't parse becomes a discarded value instead of an exception.
    Json Summary(CollectorServer& server) {
        Answer a = server.HandleSummary();
        EXPECT_EQ(a.status, 200) << a.body;
        return Json::parse(a.body, nullptr, false);
    }
    std::unique_ptr<testing::StoreFixture> db;
    // Declared after db, so it is destroyed first: the connection closes before the fixture stops
    // the server or removes the folder.
    std::unique_ptr<collector::EventStore> store;
};

TEST_P(Collector, EveryBadRequestIsRefusedWithItsStatusAndStoresNothing) {
    BatchLimits limits;
    // Small limits make the cases cheap: six short events pass the limit of 5, and 5000 spaces
    // after a good line pass 4096 bytes.
    limits.maxEvents = 5;
    limits.maxBytes = 4096;
    CollectorServer server(*store, "build-key", limits);
    const std::string good = ProgressionLine(kInstall, 1, "start", "00000");
    // The object opens 100 arrays and closes none, so its text is cut off as well as too deep. The
    // answer must still speak of nesting, not of malformed JSON.
    std::string six, deep = R"({"install":")" + kInstall + R"(","seq":1,"time":1,"kind":"ad","x":)";
    for (int i = 1; i <= 6; ++i) six += ProgressionLine(kInstall, i, "start", "00000");
    for (int i = 0; i < 100; ++i) deep += "[";
    struct Case {
        const char* what;
        std::string key, body;
        int status;
        const char* said;  // part of the error message
    } cases[] = {
        {"malformed JSON", "build-key", "{\"install\":\n", 400, "malformed JSON"},
        {"a line that is not an object", "build-key", "[1, 2]\n", 400, "JSON object"},
        {"a good line, then a bad one", "build-key", good + "{oops}\n", 400, "line 2"},
        {"no install id", "build-key", R"({"seq":1,"time":1,"kind":"design","id":"x"})", 400,
         "install"},
        {"an install id with a quote", "build-key",
         R"({"install":"abc\"defgh","seq":1,"time":1,"kind":"design","id":"x"})", 400, "install"},
        {"seq 0", "build-key",
         R"({"install":")" + kInstall + R"(","seq":0,"time":1,"kind":"design","id":"x"})", 400,
         "seq"},
        {"seq as text", "build-key",
         R"({"install":")" + kInstall + R"(","seq":"1","time":1,"kind":"design","id":"x"})", 400,
         "seq"},
        {"an unknown event kind", "build-key",
         R"({"install":")" + kInstall + R"(","seq":1,"time":1,"kind":"purchase"})", 422,
         "unknown event kind \"purchase\""},
        {"an unknown progression status", "build-key",
         R"({"install":")" + kInstall +
             R"(","seq":1,"time":1,"kind":"progression","status":"won","progression":"1"})",
         400, "status"},
        {"a design value that is not a number", "build-key",
         R"({"install":")" + kInstall +
             R"(","seq":1,"time":1,"kind":"design","id":"x","value":"high"})",
         400, "value"},
        {"nesting past the limit", "build-key", deep, 400, "nested"},
        {"no events at all", "build-key", "\n\n", 400, "no events"},
        {"more events than a batch holds", "build-key", six, 413, "at most 5 events"},
        {"more bytes than a batch holds", "build-key", good + std::string(5000, ' '), 413,
         "4096 bytes"},
        {"a wrong build key", "other-key", good, 401, "wrong build key"},
        {"no build key", "", good, 401, "missing build key"},
    };
    // The cases share one server and one store, so anything a refused batch left behind would show
    // in the count after the loop.
    for (const Case& c : cases) {
        Answer a = server.HandleEvents(c.key, c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
        Json j = Json::parse(a.body, nullptr, false);
        // Must be an assertion: reading a string out of anything else would throw and end the test
        // without naming the case.
        ASSERT_TRUE(j.is_object() && j["error"].is_string()) << c.what << ": " << a.body;
        EXPECT_NE(j["error"].get<std::string>().find(c.said), std::string::npos)
            << c.what << ": " << a.body;
    }
    EXPECT_EQ(Summary(server)["events"], 0);
    // The same collector takes a good batch with the key.
    EXPECT_EQ(server.HandleEvents("build-key", good).status, 200);
    // This same event was in refused batches before, so storing it now shows that a refusal
    // doesn't mark its seq as seen.
    EXPECT_EQ(Summary(server)["events"], 1);
}

TEST_P(Collector, AResentEventIsKeptOnce) {
    CollectorServer server(*store, "", BatchLimits{});
    std::string batch;
    for (int i = 1; i <= 3; ++i) batch += ProgressionLine(kInstall, i, "start", "00000");
    Answer first = server.HandleEvents("", batch);
    ASSERT_EQ(first.status, 200) << first.body;
    // nlohmann/json reads a braced list of pairs that start with a string as an object, so this
    // compares with {"stored":3,"duplicates":0}.
    EXPECT_EQ(Json::parse(first.body), (Json{{"stored", 3}, {"duplicates", 0}}));
    EXPECT_EQ(Json::parse(server.HandleEvents("", batch).body),
              (Json{{"stored", 0}, {"duplicates", 3}}));
    // Overlapping: one seen, one new; and the same seq from another install is its own event.
    const std::string other = "fedcba9876543210";
    // Seq 3 is already stored, seq 4 is new, and seq 1 belongs to another install: 2 stored and 1
    // duplicate. A duplicate doesn't hold back the new events beside it.
    Answer overlap = server.HandleEvents("", ProgressionLine(kInstall, 3, "start", "00000") +
                                                 ProgressionLine(kInstall, 4, "complete", "00000") +
                                                 ProgressionLine(other, 1, "start", "00000"));
    EXPECT_EQ(Json::parse(overlap.body), (Json{{"stored", 2}, {"duplicates", 1}}));
    Json s = Summary(server);
    // 3 from the first batch and 2 from the overlapping one; the full resend added nothing.
    EXPECT_EQ(s["events"], 5);
    EXPECT_EQ(s["installs"], 2);
    // Starts are the first three and the one from the other install. A status without events is
    // listed with 0, not left out.
    EXPECT_EQ(s["progression"], (Json{{"start", 4}, {"complete", 1}, {"fail", 0}}));
}

TEST_P(Collector, TheSummaryCountsWhatTheDashboardDraws) {
    CollectorServer server(*store, "", BatchLimits{});
    const std::string a = "aaaaaaaaaaaaaaaa", b = "bbbbbbbbbbbbbbbb";
    // Times are in milliseconds, so one day is 86400000.
    const int64_t day1 = 1798761600000, day2 = day1 + 86400000;  // 2027-01-01 and 02, UTC
    std::string batch = ProgressionLine(a, 1, "start", "00000", day1) +
                        ProgressionLine(a, 2, "complete", "00000", day1) +
                        ProgressionLine(a, 3, "start", "00001", day2) +
                        ProgressionLine(a, 4, "complete", "00001", day2) +
                        ProgressionLine(a, 5, "start", "00002", day2) +
                        ProgressionLine(b, 1, "start", "00000", day2) +
                        ProgressionLine(b, 2, "fail", "00000", day2) +
                        ProgressionLine(b, 3, "start", "tutorial", day2);
    // Raised before each use, so the design events start at 11, clear of the progression events
    // above. The two installs share the counter, which leaves gaps in each one's numbers; the
    // collector takes them.
    int64_t seq = 10;
    for (const char* v : {"75", "100"}) batch += DesignLine(a, ++seq, "ending:happy", v);
    for (const char* v : {"0", "30.5", "120"}) batch += DesignLine(b, ++seq, "ending:angry", v);
    for (const char* id : {"dialogue:step1:right", "dialogue:step1:right", "dialogue:step1:wrong",
                           "dialogue:step3:wrong"})
        batch += DesignLine(a, ++seq, id);
    ASSERT_EQ(server.HandleEvents("", batch).status, 200);

    Json s = Summary(server);
    EXPECT_EQ(s["installs"], 2);
    // 8 progression events, 5 endings and 4 dialogue answers.
    EXPECT_EQ(s["events"], 17);
    EXPECT_EQ(s["progression"], (Json{{"start", 5}, {"complete", 2}, {"fail", 1}}));
    // Level 00000 was started by both installs, 00001 and 00002 by one. The "tutorial" start is
    // among the 5 starts above but adds nothing here.
    EXPECT_EQ(s["funnel"], (Json{2, 1, 1}));  // a named level counts for no level
    // One completion falls on each day; the failed level on the second day is not counted.
    EXPECT_EQ(s["completionsPerDay"], (Json{{{"day", "2027-01-01"}, {"complete", 1}},
                                            {{"day", "2027-01-02"}, {"complete", 1}}}));
    EXPECT_EQ(s["endings"], (Json{{"happy", 2}, {"angry", 3}}));
    std::vector<int64_t> spent;
    for (auto& bucket : s["budgetSpent"]) spent.push_back(bucket["count"].get<int64_t>());
    // Eleven buckets: ten steps of ten percent, then everything above 100. The value 0 goes to the
    // first, 30.5 to the fourth and 75 to the eighth. Exactly 100 still belongs to the tenth, and
    // 120 goes to the last.
    EXPECT_EQ(spent, (std::vector<int64_t>{1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(s["budgetSpent"].back()["percent"], "over 100");
    // Nobody answered step 2, yet it is listed with zeros, so the steps stay in an unbroken row.
    EXPECT_EQ(s["dialogue"], (Json{{{"step", 1}, {"right", 2}, {"wrong", 1}},
                                   {{"step", 2}, {"right", 0}, {"wrong", 0}},
                                   {{"step", 3}, {"right", 0}, {"wrong", 1}}}));
}

// Behind a load balancer: each collector migrates the same database once and keeps nothing of
// its own, so a batch resent to another collector is still a duplicate there.
TEST_P(Collector, CollectorsOnOneDatabaseAgree) {
    // Opens the database while the first store still holds it, as a second collector would.
    auto second = db->Open();
    ASSERT_TRUE(second);
    int version = 0;
    std::string why;
    ASSERT_TRUE(second->SchemaVersion(version, why)) << why;
    // SetUp has already brought the database up to date, so the second opening must find the
    // newest version and leave it there.
    EXPECT_EQ(version, collector::Migrations().back().version);
    CollectorServer one(*store, "", BatchLimits{}), two(*second, "", BatchLimits{});
    const std::string batch = ProgressionLine(kInstall, 1, "start", "00000") +
                              ProgressionLine(kInstall, 2, "complete", "00000");
    ASSERT_EQ(one.HandleEvents("", batch).status, 200);
    EXPECT_EQ(Json::parse(two.HandleEvents("", batch).body),
              (Json{{"stored", 0}, {"duplicates", 2}}));
    // Each server reads through its own store, so equal summaries show that both draw on the
    // database.
    EXPECT_EQ(Summary(one), Summary(two));
    EXPECT_EQ(Summary(two)["events"], 2);
}

// Runs the whole suite for both kinds and puts the store's name at the end of each test's name.
INSTANTIATE_TEST_SUITE_P(Stores, Collector,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         testing::StoreName);

// The HTTP face, on a free loopback port: the routes, CORS for the game's page, and httplib's
// own refusal of a body past the limit said in JSON like every other refusal.
TEST(CollectorHttp, ServesEventsSummaryAndDashboard) {
    testing::StoreFixture db(StoreKind::Sqlite);
    auto store = db.Open();
    ASSERT_TRUE(store);
    BatchLimits limits;
    // Low enough for the 4000-byte body below to pass it, while one event line fits well within.
    limits.maxBytes = 2048;
    CollectorServer server(*store, "", limits);
    std::string why;
    // Port 0 lets the system choose a free port, which Port() then gives to the client.
    ASSERT_TRUE(server.Bind("127.0.0.1", 0, why)) << why;
    // Serve holds its thread until Stop, so it gets a thread of its own. The loop after it waits
    // until the server is serving; a request sent earlier could find nobody there.
    std::thread serving([&] { server.Serve(); });
    while (!server.Serving()) std::this_thread::yield();
    httplib::Client client("127.0.0.1", server.Port());

    auto posted = client.Post("/v1/events", ProgressionLine(kInstall, 1, "start", "00000"),
                              "application/x-ndjson");
    // A result without a response is false and must not be dereferenced, so each request is
    // asserted before its status is read.
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;
    EXPECT_EQ(posted->get_header_value("Access-Control-Allow-Origin"), "*");
    auto big = client.Post("/v1/events", std::string(4000, 'x'), "application/x-ndjson");
    ASSERT_TRUE(big);
    // The body isn't valid JSON either, so 413 shows that the size is refused before the content
    // is looked at.
    EXPECT_EQ(big->status, 413);
    EXPECT_NE(big->body.find("2048 bytes"), std::string::npos) << big->body;
    // A browser sends OPTIONS before a cross-origin post with a header of its own. Unless the
    // answer names X-Openhouse-Key, the game's page could not send its build key.
    auto preflight = client.Options("/v1/events");
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("X-Openhouse-Key"),
              std::string::npos);
    auto summary = client.Get("/v1/summary");
    ASSERT_TRUE(summary);
    // One event: the oversized post left nothing in the store.
    EXPECT_EQ(Json::parse(summary->body, nullptr, false)["events"], 1);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Level funnel"), std::string::npos);
    auto missing = client.Get("/v2/anything");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, R"({"error":"not found"})");

    // Stop has to come before join, since Serve returns once it is stopped and join would
    // otherwise wait for ever.
    server.Stop();
    serving.join();
}

TEST(CollectorHttp, ListenAddressesParse) {
    // An IPv6 host needs brackets, which are not part of the host returned; without them "::1:80"
    // doesn't show where the port begins. Port 0 is valid, but a port above 65535 or below 0 is
    // not, nor is an empty host.
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:8787", true, "127.0.0.1", 8787},
        {"[::1]:80", true, "::1", 80},
        {"localhost:0", true, "localhost", 0},
        {"127.0.0.1", false, "", 0},
        {":8787", false, "", 0},
        {"::1:80", false, "", 0},
        {"127.0.0.1:99999", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = -1;
        EXPECT_EQ(collector::ParseListen(c.text, host, port), c.ok) << c.text;
        // Host and port are compared for accepted addresses alone; the values in the refused rows
        // are fillers.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

}  // namespace
}  // namespace openhouse
