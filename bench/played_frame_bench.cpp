// The headless frame of a level being played: SampleScene with all game logic and the game's
// own player bot pressing through it (its screen choosers included), level after level.
//
// Run: build/bench/bench_played_frame_bench
// Counters: layouts_per_frame (how often the UI layout was actually redone; the rest of the
// bot's and pointer's questions were answered from the kept layout), presses (bot clicks
// over the run, so the level was really played).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/player_bot.h"
#include "level_bench_support.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_loop.h"
#include "platform/ui/ui.h"

namespace {

using namespace openhouse;

void BM_PlayedLevelFrameWithBot(benchmark::State& state) {
    auto level = BootSeededLevel(state);
    if (!level) return;
    Engine& engine = *level;
    PlayerBot bot(1);
    engine.AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
    const uint64_t layoutsBefore = UISystem::LayoutCount();
    long long frames = 0;
    for (auto _ : state) {
        StepHeadlessFrame(engine);
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["layouts_per_frame"] =
        static_cast<double>(UISystem::LayoutCount() - layoutsBefore) /
        static_cast<double>(frames ? frames : 1);
    state.counters["presses"] = static_cast<double>(bot.presses());
}
BENCHMARK(BM_PlayedLevelFrameWithBot)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
