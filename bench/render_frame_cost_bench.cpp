// What a window frame costs, beside the floor in the same run: a bare window that clears and
// presents. The level waiting for the player (only the customer's idle breathing moves), the
// same level paused (nothing moves: frames are kept, not drawn), the camera turning every frame,
// and the street at its own size and at 16 times as many drawn objects. Frames are drawn on demand,
// as the window loop draws them: one that looks like the last one drawn is neither drawn nor
// presented. Needs a display; under Xvfb:
//
//   cmake --build build --target bench_render_frame_cost_bench -j8
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_frame_cost_bench
//   xvfb-run -a -s "-screen 0 1280x2048x24" taskset -c 0,1
//   build/bench/bench_render_frame_cost_bench
//
// Counters per frame: mean_ms, p99_ms (wall, drawing and glFinish included), main_cpu_ms (the
// main thread's CPU time: the game's own work), cpu_ms (all threads, the rasteriser's
// included), items (3D items, still and moving), moving (of them, those that moved and came with
// the frame), drawn (the share of frames drawn and presented), still_drawn (of all frames, the
// share that drew the still items anew instead of copying their kept picture), shadow_redraws
// (frames that drew the set's shadow map), msaa, judge_ms (of main_cpu_ms: telling whether the
// frame looks like the last one drawn). Frames are stepped a fixed 1/60 s, swap interval 0.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "level_bench_support.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/frame_change.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/services/app_focus.h"
#include "platform/services/input.h"
#include "platform/services/quality.h"
#include "window_bench_support.h"

namespace openhouse {
namespace {

using bench::Clock;
using bench::MsSince;
using bench::Window;

const std::string kDataDir = OPENHOUSE_DEFAULT_DATA_DIR;
constexpr int kWidth = 540, kHeight = 960;
constexpr int kSettleFrames = 300;  // past the fade-in and the panel's entrance

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Per-frame wall times and the CPU the frames took, put into the benchmark's counters.
struct FrameMeter {
    std::vector<double> ms;
    double main0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), all0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    void Report(benchmark::State& state) {
        const double n = ms.empty() ? 1.0 : static_cast<double>(ms.size());
        state.counters["main_cpu_ms"] = (CpuMs(CLOCK_THREAD_CPUTIME_ID) - main0) / n;
        state.counters["cpu_ms"] = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0) / n;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double mean = 0;
        for (double v : sorted) mean += v;
        state.counters["mean_ms"] = mean / n;
        state.counters["p99_ms"] =
            sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    }
};

// The floor: clear, present, finish.
void BM_FloorBareWindowFrame(benchmark::State& state) {
    Window win;
    if (!win.Open(kWidth, kHeight)) return state.SkipWithError("no display");
    FrameMeter meter;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        glClearColor(0.5f, 0.7f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(win.window);
        glFinish();
        meter.ms.push_back(MsSince(t0));
    }
    meter.Report(state);
}
BENCHMARK(BM_FloorBareWindowFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// Every live mesh renderer of the loaded scenes copied `copies` times along the street, so
// the frame has that many times the objects to place, cull and draw.
void WidenStreet(int copies) {
    std::vector<MeshRenderer*> originals;
    for (const auto& scene : SceneManager::LoadedScenes())
        for (const auto& root : scene->roots())
            for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>())
                originals.push_back(r);
    Scene& target = *SceneManager::GetActiveScene();
    for (int k = 1; k < copies; ++k) {
        const float along = 60.0f * static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f);
        for (MeshRenderer* r : originals) {
            GameObject* go = target.CreateObject("StreetCopy");
            GameObject* from = r->gameObject();
            go->transform().localPosition = from->Position() + Vec3{along, 0, 0};
            go->transform().localRotation = from->Rotation();
            go->transform().localScale = from->transform().localScale;
            auto* copy = go->AddComponent<MeshRenderer>();
            copy->shape = r->shape;
            copy->size = r->size;
            copy->offset = r->offset;
            copy->rotation = r->rotation;
            copy->color = r->color;
            copy->sharedMaterials = r->sharedMaterials;
        }
    }
}

// What the frames are measured at: a quality level as asked for on the command line, or auto
// as the game starts it on this driver (high, and no multisampling on a software renderer).
constexpr int kAutoQuality = 3;

// The game's own frame in a window: booted SampleScene, settled, then measured at a quality
// level's multisampling and 3D render scale; `paused`: the player left and came back, so
// the level waits under its pause card; `swing`: the camera turns a little every frame, as in
// a swipe or a camera blend, so nothing of the last frame's picture can be kept.
void RunGameFrames(benchmark::State& state, int streetCopies, int quality, bool paused = false,
                   bool swing = false) {
    Log::SetQuiet(true);
    Window win;
    if (!win.Open(kWidth, kHeight)) return state.SkipWithError("no display");
    Renderer renderer;
    QualityGovernor governor(quality == kAutoQuality                          ? QualityChoice::Auto
                             : quality == static_cast<int>(QualityLevel::Low) ? QualityChoice::Low
                             : quality == static_cast<int>(QualityLevel::Medium)
                                 ? QualityChoice::Medium
                                 : QualityChoice::High);
    std::string error;
    if (!renderer.Init(kDataDir, &error)) return state.SkipWithError(error.c_str());
    governor.SetSoftwareRenderer(IsSoftwareRenderer(renderer.Info().glRenderer));
    const int samples = governor.Samples();
    renderer.SetMultisampling(samples);
    renderer.SetRenderScale(governor.Scale());
    if (!renderer.Prepare3d(&error)) return state.SkipWithError(error.c_str());
    const std::unique_ptr<Engine> level = BootSeededLevel(state);
    if (!level) return;
    Engine& engine = *level;
    RenderFrame frame;
    FrameChange change;
    double judgeMs = 0;  // main-thread CPU spent telling drawn frames from kept ones
    int swung = 0, stillRedrawn = 0, shadowRedrawn = 0;
    const Vec2 size{static_cast<float>(kWidth), static_cast<float>(kHeight)};
    auto step = [&] {
        engine.BeforeInput();
        Input::BeginFrame();
        engine.Step(1.0f / 60.0f);
        engine.BuildRenderFrame(frame, size);
        if (swing) {
            const float yaw = 8.0f * std::sin(static_cast<float>(swung++) * 0.05f);
            frame.view.rotation = frame.view.rotation * Quat::Euler(0, yaw, 0);
        }
        const double judged = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const bool draw = change.NeedsDraw(frame, {kWidth, kHeight, false, {}, samples}, false);
        judgeMs += CpuMs(CLOCK_THREAD_CPUTIME_ID) - judged;
        if (draw) renderer.Draw(frame, kWidth, kHeight);
        engine.EndOfFrame();
        if (!draw) return;
        SDL_GL_SwapWindow(win.window);
        glFinish();
        stillRedrawn += renderer.LastStats().stillRedrawn ? 1 : 0;
        shadowRedrawn += renderer.LastStats().shadowRedrawn ? 1 : 0;
    };
    for (int i = 0; i < kSettleFrames; ++i) step();
    if (paused) {
        AppFocus::SetAway(true);
        step();
        AppFocus::SetAway(false);
        for (int i = 0; i < 60; ++i) step();  // the pause card comes in
    }
    if (streetCopies > 1) {
        WidenStreet(streetCopies);
        for (int i = 0; i < 10; ++i) step();
    }
    FrameMeter meter;
    const int64_t drawnBefore = change.drawn();
    judgeMs = 0;
    stillRedrawn = shadowRedrawn = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        step();
        meter.ms.push_back(MsSince(t0));
    }
    meter.Report(state);
    const double frames = static_cast<double>(std::max<size_t>(meter.ms.size(), 1));
    state.counters["items"] = static_cast<double>(frame.items.size()) +
                              static_cast<double>(frame.still ? frame.still->items.size() : 0);
    state.counters["moving"] = static_cast<double>(frame.items.size());
    state.counters["judge_ms"] = judgeMs / frames;
    state.counters["drawn"] = static_cast<double>(change.drawn() - drawnBefore) / frames;
    state.counters["still_drawn"] = stillRedrawn / frames;
    state.counters["shadow_redraws"] = shadowRedrawn;
    state.counters["msaa"] = renderer.Info().samples;
    renderer.Shutdown();
}

// Nobody touches the screen: the level waits for the player (the customer breathes, so every
// frame is drawn), at each quality level (2 high: 4x, full scale; 1 medium; 0 low; 3 auto as it
// starts here); and paused, where nothing moves at all and the frames after the first are kept.
void BM_StillScreenFrame(benchmark::State& state) {
    RunGameFrames(state, 1, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_StillScreenFrame)
    ->ArgNames({"quality", "paused"})
    ->Args({static_cast<int>(QualityLevel::High), 0})
    ->Args({static_cast<int>(QualityLevel::Medium), 0})
    ->Args({static_cast<int>(QualityLevel::Low), 0})
    ->Args({kAutoQuality, 0})
    ->Args({static_cast<int>(QualityLevel::High), 1})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The camera turning every frame (a swipe, a camera blend): the still items drawn each frame,
// their shadows not, at each quality level as above.
void BM_MovingCameraFrame(benchmark::State& state) {
    RunGameFrames(state, 1, static_cast<int>(state.range(0)), false, true);
}
BENCHMARK(BM_MovingCameraFrame)
    ->ArgName("quality")
    ->Arg(static_cast<int>(QualityLevel::High))
    ->Arg(static_cast<int>(QualityLevel::Medium))
    ->Arg(static_cast<int>(QualityLevel::Low))
    ->Arg(kAutoQuality)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The same frame with the street's drawn objects multiplied, 1x and 16x, at high quality and
// at auto, still and with the camera turning.
void BM_StreetFrame(benchmark::State& state) {
    RunGameFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false,
                  state.range(2) != 0);
}
BENCHMARK(BM_StreetFrame)
    ->ArgNames({"x", "quality", "moving"})
    ->Args({1, static_cast<int>(QualityLevel::High), 0})
    ->Args({16, static_cast<int>(QualityLevel::High), 0})
    ->Args({16, kAutoQuality, 0})
    ->Args({16, kAutoQuality, 1})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace openhouse

BENCHMARK_MAIN();
