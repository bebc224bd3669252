// The collector under load: synthetic queues from 10,000 installs (five levels each, the
// events the game sends for them, one POST per install as the uploader batches them) replayed
// over loopback HTTP by 8 clients at once, against SQLite and against PostgreSQL (a server
// of the benchmark's own, as the tests start it). Reports events per second and the 99th
// percentile of a batch's ingest latency (the time from the POST to its acknowledgement).
//
// Run: build/bench/bench_collector_load_bench
//      OPENHOUSE_BENCH_INSTALLS=1000 build/bench/bench_collector_load_bench   (a shorter run)
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "collector/collector_server.h"
#include "collector/event_store.h"
#include "support/postgres_cluster.h"

namespace {

using namespace openhouse;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kLevelsPerInstall = 5;

int Installs() {
    const char* n = std::getenv("OPENHOUSE_BENCH_INSTALLS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 10000;
}

// One install's queue as the uploader sends it: a level is its start, three picks, the
// ending with the share of the budget spent, and its completion.
std::string InstallBatch(int install) {
    char id[40];
    std::snprintf(id, sizeof id, "%032x", install * 2654435761u);
    std::string body;
    int64_t seq = 0, time = 1798761600000 + install * 1000;
    auto line = [&](const std::string& fields) {
        body += std::string(R"({"install":")") + id + R"(","seq":)" + std::to_string(++seq) +
                R"(,"time":)" + std::to_string(time += 7000) + "," + fields +
                R"(,"initialized":true})" + "\n";
    };
    for (int level = 0; level < kLevelsPerInstall; ++level) {
        char text[8];
        std::snprintf(text, sizeof text, "%05d", level);
        line(std::string(R"("kind":"progression","status":"start","progression":")") + text + "\"");
        for (int step = 1; step <= 3; ++step)
            line(R"("kind":"design","id":"dialogue:step)" + std::to_string(step) +
                 ((install + level + step) % 3 ? ":right\"" : ":wrong\""));
        const int spent = (install * 37 + level * 11) % 110;
        line(std::string(R"("kind":"design","id":")") +
             (spent > 60 && spent <= 100 ? "ending:happy" : "ending:angry") + R"(","value":)" +
             std::to_string(spent));
        line(std::string(R"("kind":"progression","status":"complete","progression":")") + text +
             "\"");
    }
    return body;
}

void Replay(benchmark::State& state, const std::string& db) {
    std::string why;
    auto store = collector::EventStore::Open(db, why);
    if (!store) {
        state.SkipWithError(why.c_str());
        return;
    }
    collector::CollectorServer server(*store, "", collector::BatchLimits{});
    if (!server.Bind("127.0.0.1", 0, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::thread serving([&] { server.Serve(); });
    while (!server.Serving()) std::this_thread::yield();

    const int installs = Installs();
    std::vector<std::string> batches;
    batches.reserve(static_cast<size_t>(installs));
    for (int i = 0; i < installs; ++i) batches.push_back(InstallBatch(i));
    const size_t eventsPerBatch =
        static_cast<size_t>(std::count(batches[0].begin(), batches[0].end(), '\n'));

    for (auto _ : state) {
        std::atomic<int> next{0}, failed{0};
        std::vector<std::vector<double>> latencies(kClients);
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                for (int i; (i = next++) < installs;) {
                    const Clock::time_point sent = Clock::now();
                    auto res = client.Post("/v1/events", batches[static_cast<size_t>(i)],
                                           "application/x-ndjson");
                    if (!res || res->status != 200) ++failed;
                    latencies[static_cast<size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                }
            });
        }
        for (auto& t : clients) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        const double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.SetIterationTime(seconds);
        state.counters["installs"] = installs;
        state.counters["events"] = static_cast<double>(eventsPerBatch) * installs;
        state.counters["events_per_s"] = static_cast<double>(eventsPerBatch) * installs / seconds;
        state.counters["p99_ingest_ms"] = p99;
        state.counters["failed_batches"] = failed.load();
    }
    server.Stop();
    serving.join();
}

void BM_CollectorIngestSqlite(benchmark::State& state) {
    const std::string dir = openhouse::testing::MakeTempDir("bench-collector");
    Replay(state, dir + "/events.db");
    std::filesystem::remove_all(dir);
}

void BM_CollectorIngestPostgres(benchmark::State& state) {
    openhouse::testing::PostgresCluster pg(/*durable=*/true);
    if (!pg.Started()) {
        state.SkipWithError(pg.Why().c_str());
        return;
    }
    Replay(state, pg.NewDatabase());
}

}  // namespace

// One replay each: the run is the measurement.
BENCHMARK(BM_CollectorIngestSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CollectorIngestPostgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
