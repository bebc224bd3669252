// The house market on the game's own street: pricing every house around the customer's
// wishes, and pricing followed by building the selection pool, in microseconds.
//
// Run: build/bench/bench_house_market_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "customers/client.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_loop.h"

namespace {

using namespace openhouse;

// The booted SampleScene after the customer has arrived, with the street's houses.
struct Street {
    // A constructor can't return a failure, so it stops early and leaves the reason in `error`. By
    // then `market` is still null and `houses` empty, so callers must check `error` before using
    // either.
    Street() {
        Log::SetQuiet(true);
        EngineOptions opt;
        opt.dataDir = OPENHOUSE_DEFAULT_DATA_DIR;
        opt.firstScene = "SampleScene";  // the level itself, without the boot before it
        opt.seeded = true;
        opt.seed = 3;
        engine = std::make_unique<Engine>(opt);
        std::vector<std::string> errors;
        if (!engine->Boot(errors)) {
            error = errors.empty() ? "boot failed" : errors.front();
            return;
        }
        for (int i = 0; i < 5; ++i) StepHeadlessFrame(*engine);
        market = HouseManager::Instance();
        if (!market) {
            error = "no house market in the scene";
            return;
        }
        for (auto& h : market->houses) houses.push_back(h.Get());
    }
    // The only member that owns anything: `market` and `houses` are plain pointers that Street
    // never deletes.
    std::unique_ptr<Engine> engine;
    HouseManager* market = nullptr;
    std::vector<House*> houses;
    std::string error;
};

void BM_PriceStreet(benchmark::State& state) {
    // Built before the timed loop, so booting the scene and stepping its frames don't count
    // towards the result.
    Street street;
    if (!street.error.empty()) {
        state.SkipWithError(street.error.c_str());
        return;
    }
    for (auto _ : state) {
        // Handing the result to DoNotOptimize keeps the compiler from dropping it as unused.
        benchmark::DoNotOptimize(HouseManager::PriceHouses(street.houses, 300000, 3));
    }
    state.counters["houses"] = static_cast<double>(street.houses.size());
}
BENCHMARK(BM_PriceStreet)->Unit(benchmark::kMicrosecond);

void BM_PriceStreetAndBuildPool(benchmark::State& state) {
    Street street;
    if (!street.error.empty()) {
        state.SkipWithError(street.error.c_str());
        return;
    }
    const GameManager* level = GameManager::Instance();
    // Decided once, outside the timing, so each iteration takes the same branch. The pointers are
    // tested left to right, so a missing level or client gives false instead of a null
    // dereference.
    const bool customerArrived = level && level->CurrentClient && level->CurrentClient->Profile;
    for (auto _ : state) {
        // The same call as in BM_PriceStreet, so the difference between the two results is roughly
        // the cost of the pool.
        HouseManager::PriceHouses(street.houses, 300000, 3);
        if (customerArrived) {
            street.market->ResetPool();
        } else {
            // Without a customer profile, the pool is built from the same 300000 and 3 that the
            // pricing used.
            street.market->BuildPool(300000, 3, 5);
        }
        benchmark::DoNotOptimize(street.market->profileSelectionPool.size());
    }
}
BENCHMARK(BM_PriceStreetAndBuildPool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
