// A whole level in a window at the game's default quality, played by the game's own bot (its
// screen choosers included): the frame time over the level and on each of its screens, as a
// player of this machine would have it. Needs a display; under Xvfb with Mesa's llvmpipe:
//
//   cmake --build build --target bench_render_level_screens_bench -j4
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_level_screens_bench
//   xvfb-run -a -s "-screen 0 1280x2048x24" taskset -c 0,1
//   build/bench/bench_render_level_screens_bench
//
// Counters: fps (frames a second of the level's wall time), mean_ms and p99_ms over the level;
// <screen>_p99_ms and <screen>_frames for the office, street, dialogue, design and rewards
// screens (the level's state when the frame began); quality (the governor's level at the end:
// 0 low, 1 medium, 2 high) and frames. The quality governor judges the frames as the window
// loop's does (auto, from the frames' work); every frame is drawn, stepped a fixed 1/60 s and
// timed from the bot's input to glFinish after the swap (swap interval 0), so it measures the
// work, not the display's rate.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include "platform/render/gl_api.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/player_bot.h"
#include "flow/game_manager.h"
#include "level_bench_support.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/services/input.h"
#include "platform/services/quality.h"
#include "window_bench_support.h"

namespace openhouse {
namespace {

using bench::Clock;
using bench::MsSince;
using bench::Window;

const std::string kDataDir = OPENHOUSE_DEFAULT_DATA_DIR;
constexpr int kMostFrames = 60 * 60 * 4;  // a level the bot cannot finish ends the run here

const char* ScreenOf(GameState state) {
    switch (state) {
        case GameState::CustomerProfile:
            return "office";
        case GameState::HouseSelect:
            return "street";
        case GameState::Dialogue:
            return "dialogue";
        case GameState::Design:
            return "design";
        case GameState::EndGame:
            return "rewards";
        default:
            return nullptr;
    }
}

double P99(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_LevelAtDefaultQuality(benchmark::State& state) {
    Log::SetQuiet(true);
    Window win;
    if (!win.Open(540, 960)) return state.SkipWithError("no display");
    QualityGovernor quality(QualityChoice::Auto);
    Renderer renderer;
    renderer.SetMultisampling(quality.Samples());
    renderer.SetRenderScale(quality.Scale());
    std::string error;
    if (!renderer.Init(kDataDir, &error)) return state.SkipWithError(error.c_str());
    const std::unique_ptr<Engine> level = BootSeededLevel(state);
    if (!level) return;
    Engine& engine = *level;
    PlayerBot bot(1);
    engine.AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
    const int64_t levelsBefore = GameManager::LevelsCompletedThisRun();
    RenderFrame frame;
    std::vector<double> all;
    std::map<std::string, std::vector<double>> screens;
    double wallMs = 0;
    for (auto _ : state) {
        const Clock::time_point level0 = Clock::now();
        for (int i = 0; i < kMostFrames && GameManager::LevelsCompletedThisRun() == levelsBefore;
             ++i) {
            const GameManager* gm = GameManager::Instance();
            const char* screen = gm ? ScreenOf(gm->CurrentState()) : nullptr;
            const Clock::time_point t0 = Clock::now();
            bench::PlayAndPresentFrame(engine, renderer, frame, win);
            const double ms = MsSince(t0);
            all.push_back(ms);
            if (screen) screens[screen].push_back(ms);
            if (quality.Observe(ms / 1000.0)) {
                renderer.SetMultisampling(quality.Samples());
                renderer.SetRenderScale(quality.Scale());
            }
        }
        wallMs = MsSince(level0);
    }
    renderer.Shutdown();
    if (GameManager::LevelsCompletedThisRun() == levelsBefore)
        return state.SkipWithError("the bot did not finish the level");
    double mean = 0;
    for (double v : all) mean += v;
    mean /= static_cast<double>(all.size());
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["fps"] = static_cast<double>(all.size()) * 1000.0 / wallMs;
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = P99(all);
    state.counters["quality"] = static_cast<double>(static_cast<int>(quality.level()));
    for (const char* s : {"office", "street", "dialogue", "design", "rewards"}) {
        state.counters[std::string(s) + "_p99_ms"] = P99(screens[s]);
        state.counters[std::string(s) + "_frames"] = static_cast<double>(screens[s].size());
    }
}
BENCHMARK(BM_LevelAtDefaultQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace openhouse

BENCHMARK_MAIN();
