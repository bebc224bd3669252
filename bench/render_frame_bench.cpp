// Frame cost of the renderer on the small harness scene, and start-up time to the first
// presented frame compared with a bare SDL window that only clears and presents. The real
// game's figures are in render_game_bench.cpp. Needs a display (Xvfb in CI): without one
// every benchmark reports an error and nothing is measured.
//
//   cmake --build build --target bench_render_frame_bench -j8
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_frame_bench
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_frame_bench
//       --shot out.png 1080x1920     (one line: also save one harness frame, then measure)
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
#include "platform/render/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/render/harness_scene.h"
#include "platform/render/renderer.h"
#include "platform/window/window_loop.h"
#include "window_bench_support.h"

namespace openhouse {
namespace {

using bench::Clock;
using bench::MsSince;
using bench::Window;

const std::string kDataDir = OPENHOUSE_DEFAULT_DATA_DIR;

// Draw, present and wait for the GPU, 600 times; mean and 99th percentile of one frame.
void BM_HarnessFrame540x960(benchmark::State& state) {
    Window win;
    if (!win.Open(540, 960)) return state.SkipWithError("no display");
    Renderer renderer;
    std::string error;
    if (!renderer.Init(kDataDir, &error)) return state.SkipWithError(error.c_str());
    harness::HarnessHost host;
    RenderFrame frame;
    std::vector<double> ms;
    ms.reserve(600);
    for (int warm = 0; warm < 10; ++warm) {  // pictures, glyphs and the multisampled target
        host.BuildRenderFrame(frame, {540, 960});
        renderer.Draw(frame, 540, 960);
        SDL_GL_SwapWindow(win.window);
    }
    glFinish();
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        host.Step(1.0f / 60);
        host.BuildRenderFrame(frame, {540, 960});
        renderer.Draw(frame, 540, 960);
        SDL_GL_SwapWindow(win.window);
        glFinish();
        ms.push_back(MsSince(t0));
    }
    renderer.Shutdown();
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= static_cast<double>(ms.size());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["msaa"] = renderer.Info().samples;
}
BENCHMARK(BM_HarnessFrame540x960)->Iterations(600)->Unit(benchmark::kMillisecond);

// A host that notes when its second frame begins: the first one has been presented by then.
class FirstFrameHost : public harness::HarnessHost {
public:
    Clock::time_point started;
    double firstPresentedMs = 0;
    void BeforeInput() override {
        if (FrameCount() == 1) firstPresentedMs = MsSince(started);
    }
    bool WantsQuit() const override { return FrameCount() >= 2; }
};

void BM_StartupToFirstFrame(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        FirstFrameHost host;
        LoopOptions opt;
        opt.dataDir = kDataDir;
        std::string error;
        host.started = Clock::now();
        if (RunWindowed(host, opt, &error) != 0) return state.SkipWithError(error.c_str());
        total += host.firstPresentedMs;
    }
    state.counters["first_frame_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BareWindowStartup(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const double ms = bench::BareWindowFirstFrameMs();
        if (ms < 0) return state.SkipWithError("no display");
        total += ms;
    }
    state.counters["first_frame_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareWindowStartup)->Iterations(5)->Unit(benchmark::kMillisecond);

// Saves one harness frame at the given size through the real window loop.
int SaveShot(const char* path, const char* size) {
    int w = 0, h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "size must be WIDTHxHEIGHT, not %s\n", size);
        return 2;
    }
    harness::HarnessHost host;
    // The panel's picture: red and white checks, written beside the shot.
    unsigned char checker[4 * 4 * 3];
    for (int i = 0; i < 16; ++i) {
        bool red = ((i % 4) + (i / 4)) % 2 == 0;
        checker[i * 3 + 0] = 230;
        checker[i * 3 + 1] = checker[i * 3 + 2] = red ? 40 : 230;
    }
    host.picturePath = std::string(path) + ".checker.png";
    if (!stbi_write_png(host.picturePath.c_str(), 4, 4, 3, checker, 12)) host.picturePath.clear();
    LoopOptions opt;
    opt.windowWidth = w;
    opt.windowHeight = h;
    opt.maxFrames = 3;
    opt.screenshotPath = path;
    opt.dataDir = kDataDir;
    std::string error;
    const int status = RunWindowed(host, opt, &error);
    if (!host.picturePath.empty()) std::remove(host.picturePath.c_str());
    if (status != 0) std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}

}  // namespace
}  // namespace openhouse

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--shot") == 0) {
        if (int status = openhouse::SaveShot(argv[2], argv[3])) return status;
        argv[3] = argv[0];
        argv += 3;
        argc -= 3;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
