// The headless frame of SampleScene with all game logic: time per frame and allocations.
//
// Run: build/bench/bench_headless_frame_bench  (the allocation count of a steady frame is
// reported as the "allocs_per_frame" counter; 0 means a steady frame allocates nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "level_bench_support.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_loop.h"

namespace {
std::atomic<long long> g_allocs{0};
}

// Counting allocator: every allocation of the process goes through here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace openhouse;

void BM_SampleSceneFrame(benchmark::State& state) {
    auto level = BootSeededLevel(state);
    if (!level) return;
    Engine& engine = *level;
    // Past the fade-in and the panel's entrance: the level waits for the player.
    for (int i = 0; i < 240; ++i) StepHeadlessFrame(engine);
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        long long before = g_allocs.load(std::memory_order_relaxed);
        StepHeadlessFrame(engine);
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames ? frames : 1));
}
BENCHMARK(BM_SampleSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
