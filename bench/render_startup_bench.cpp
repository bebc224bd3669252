// The game's start in a window: from nothing to the boot scene's first presented frame (the
// loading screen), and to the first interactive frame of the level (the loading screen gone,
// the level's controls under the pointer), beside the bare-window floor.
//
//   cmake --build build --target bench_render_startup_bench -j8
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_startup_bench
//   (with MESA_SHADER_CACHE_DISABLE=true in front, Mesa's own shader cache is cold too)
//
// Counters: first_frame_ms and interactive_ms (medians of the iterations), frames (how many
// frames the interactive start took); the worker's read of SampleScene is timed on its own. The
// window loop runs in real time, as a player's does, so the environment scene is read by the worker
// while the loading screen is drawn; the bar needs half a second at least to fill, which is most of
// interactive_ms by design.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_read_job.h"
#include "platform/window/window_loop.h"
#include "startup/load_screen_control.h"
#include "startup/scene_load_manager.h"
#include "startup/sdk_integration.h"
#include "window_bench_support.h"

namespace openhouse {
namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

const char* const kDataDir = OPENHOUSE_DEFAULT_DATA_DIR;

// Forwards to the engine; stops at the first presented frame, or at the first one after the
// loading screen has gone (the loop asks WantsQuit() right after each swap).
class StartHost : public FrameHost {
public:
    StartHost(Engine& e, Clock::time_point t0, bool untilInteractive)
        : engine_(e), t0_(t0), untilInteractive_(untilInteractive) {}
    void BeforeInput() override { engine_.BeforeInput(); }
    void Step(float dt) override { engine_.Step(dt); }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override { engine_.BuildRenderFrame(f, px); }
    void EndOfFrame() override { engine_.EndOfFrame(); }
    int64_t FrameCount() const override { return engine_.FrameCount(); }
    bool WantsQuit() const override {
        if (engine_.FrameCount() < 1) return false;
        if (!untilInteractive_ || LoadScreenControl::GameLoaded) {
            if (doneMs < 0) doneMs = MsSince(t0_);
            return true;
        }
        return false;
    }
    mutable double doneMs = -1;

private:
    Engine& engine_;
    Clock::time_point t0_;
    bool untilInteractive_;
};

// Where the starts keep what the renderer caches (linked shader programs, the text atlas):
// none, a folder emptied before each start (the first launch), or one kept from start to start
// (every launch after it).
enum class CacheFiles { None, Cold, Warm };

void RunStart(benchmark::State& state, bool untilInteractive,
              CacheFiles programs = CacheFiles::Warm) {
    Log::SetQuiet(true);
    std::vector<double> ms;
    int64_t frames = 0;
    const std::string cacheDir =
        (std::filesystem::temp_directory_path() / "openhouse-startup-bench-cache").string();
    std::error_code ec;
    std::filesystem::remove_all(cacheDir, ec);
    for (auto _ : state) {
        if (programs == CacheFiles::Cold) {
            state.PauseTiming();
            std::filesystem::remove_all(cacheDir, ec);
            state.ResumeTiming();
        }
        SceneLoadManager::ResetClassState();
        LoadScreenControl::ResetClassState();
        SDKIntegration::ResetClassState();
        const Clock::time_point t0 = Clock::now();
        EngineOptions opt;
        opt.dataDir = kDataDir;
        opt.seeded = true;
        opt.seed = 1;
        Engine engine(opt);
        std::vector<std::string> errors;
        if (!engine.Boot(errors)) return state.SkipWithError("boot failed");
        StartHost host(engine, t0, untilInteractive);
        LoopOptions loop;
        loop.dataDir = kDataDir;
        if (programs != CacheFiles::None) loop.cacheDir = cacheDir;
        std::string error;
        if (RunWindowed(host, loop, &error) != 0) return state.SkipWithError(error.c_str());
        ms.push_back(host.doneMs);
        frames = engine.FrameCount();
    }
    state.counters[untilInteractive ? "interactive_ms" : "first_frame_ms"] = Median(ms);
    state.counters["frames"] = static_cast<double>(frames);
    std::filesystem::remove_all(cacheDir, ec);
}

// Arg: 0 without cache files, 1 cold (emptied before each start), 2 warm.
void BM_StartupToFirstFrame(benchmark::State& state) {
    RunStart(state, false, static_cast<CacheFiles>(state.range(0)));
}
BENCHMARK(BM_StartupToFirstFrame)
    ->ArgName("cache")
    ->Arg(static_cast<int>(CacheFiles::None))
    ->Arg(static_cast<int>(CacheFiles::Cold))
    ->Arg(static_cast<int>(CacheFiles::Warm))
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

void BM_StartupToFirstInteractiveFrame(benchmark::State& state) {
    RunStart(state, true);
}
BENCHMARK(BM_StartupToFirstInteractiveFrame)->Iterations(7)->Unit(benchmark::kMillisecond);

// What the worker does for the environment scene off the main thread (read, parse, check),
// and what is left for the main thread when it builds the scene from that.
void BM_ReadEnvironmentSceneOnTheWorker(benchmark::State& state) {
    Log::SetQuiet(true);
    EngineOptions opt;
    opt.dataDir = kDataDir;
    opt.firstScene = "SampleScene";
    Engine engine(opt);
    std::vector<std::string> errors;
    if (!engine.Boot(errors)) return state.SkipWithError("boot failed");
    for (auto _ : state) {
        SceneReadJob job(kDataDir, "SampleScene");
        job.Poll(SceneReadJob::kSteps);
        if (!job.Ok()) return state.SkipWithError("SampleScene did not read");
    }
}
BENCHMARK(BM_ReadEnvironmentSceneOnTheWorker)->Unit(benchmark::kMillisecond);

// The renderer's start alone, in a fresh window each time: its programs compiled, or loaded
// from files emptied before each start (cold) or kept (warm). Arg as for the start above.
void BM_RendererInit(benchmark::State& state) {
    Log::SetQuiet(true);
    const auto programs = static_cast<CacheFiles>(state.range(0));
    const std::string cacheDir =
        (std::filesystem::temp_directory_path() / "openhouse-renderer-bench-cache").string();
    std::error_code ec;
    std::filesystem::remove_all(cacheDir, ec);
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        if (programs == CacheFiles::Cold) std::filesystem::remove_all(cacheDir, ec);
        bench::Window win;
        if (!win.Open(540, 960)) return state.SkipWithError("no display");
        Renderer renderer;
        if (programs != CacheFiles::None) renderer.SetCacheFolder(cacheDir);
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        std::string error;
        if (!renderer.Init(kDataDir, &error)) return state.SkipWithError(error.c_str());
        glFinish();
        ms.push_back(MsSince(t0));
        state.PauseTiming();
        renderer.Shutdown();
        state.ResumeTiming();
    }
    state.counters["init_ms"] = Median(ms);
    std::filesystem::remove_all(cacheDir, ec);
}
BENCHMARK(BM_RendererInit)
    ->ArgName("cache")
    ->Arg(static_cast<int>(CacheFiles::None))
    ->Arg(static_cast<int>(CacheFiles::Cold))
    ->Arg(static_cast<int>(CacheFiles::Warm))
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// The floor: open a window, clear, present.
void BM_BareWindowStartup(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        const double first = bench::BareWindowFirstFrameMs();
        if (first < 0) return state.SkipWithError("no display");
        ms.push_back(first);
    }
    state.counters["first_frame_ms"] = Median(ms);
}
BENCHMARK(BM_BareWindowStartup)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace openhouse

BENCHMARK_MAIN();
