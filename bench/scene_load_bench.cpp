// Booting the seeded level from the data folder: the scene list, the start-up assets, the
// scene files parsed, checked and built into objects, and the first frame's set-up. What the
// JSON reader and the type registry's accessors cost shows here first.
//
// Run: build/bench/bench_scene_load_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "level_bench_support.h"
#include "platform/engine/engine.h"

namespace {

using namespace openhouse;

void BM_BootSeededLevel(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<Engine> engine = BootSeededLevel(state);
        if (!engine) return;
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();  // tearing the level down is not part of loading it
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BootSeededLevel)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
