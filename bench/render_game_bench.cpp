// The real game in a window: SampleScene's frame time through a whole level, start-up to the
// first presented frame beside a bare SDL window, and peak resident memory of windowed runs.
// Needs a display; under Xvfb with Mesa's llvmpipe:
//
//   cmake --build build --target bench_render_game_bench openhouse -j8
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_game_bench
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/bench/bench_render_game_bench
//       --benchmark_filter=Frame --benchmark_repetitions=5    (one line: medians of 5 runs)
//
// Counters: mean_ms, p50_ms, p99_ms, max_ms per frame, cpu_ms (all threads' CPU time per
// frame), shadow_redraws (frames that redrew the shadow map) and redraw_frame_ms (their mean);
// first_frame_ms (median of the iterations); peak_rss_mb (the child's ru_maxrss from wait4,
// which is its VmHWM).
// Frames are stepped a fixed 1/60 s and include drawing, the swap and glFinish, so they
// measure the work, not the display's rate (swap interval 0). The level is walked by a
// small bot here that presses the topmost button after a reading pause, as the game's own
// bot does without a chooser. Other processes share the CPU with llvmpipe's threads, so
// take medians of repetitions. The game binary is found beside this one's folder
// (../openhouse); `--game PATH` names another.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/render/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "level_bench_support.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"
#include "platform/window/window_loop.h"
#include "window_bench_support.h"

namespace openhouse {
namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::Window;

std::string g_gameBinary;
std::string g_selfBinary;
const std::string kDataDir = OPENHOUSE_DEFAULT_DATA_DIR;

// Presses the topmost pressable button after a pause, down one frame and up the next.
class WalkingBot {
public:
    void BeforeFrame(Vec2 windowPixels) {
        if (release_) {
            Input::InjectPointer(at_, false);
            release_ = false;
            wait_ = kPauseFrames;
            return;
        }
        pressable_.clear();
        UISystem::CollectPressable(pressable_, windowPixels);
        if (pressable_.empty()) {
            wait_ = std::max(wait_, kPauseFrames);
            return;
        }
        if (wait_ > 0) {
            --wait_;
            return;
        }
        at_ = pressable_.front().center;
        Input::InjectPointerMove(at_);
        Input::InjectPointer(at_, true);
        release_ = true;
    }

private:
    static constexpr int kPauseFrames = 45;
    std::vector<UISystem::Pressable> pressable_;
    Vec2 at_;
    int wait_ = kPauseFrames;
    bool release_ = false;
};

// CPU time of every thread of this process (llvmpipe rasterises on a pool of its own): a
// figure that other processes on the machine disturb much less than the wall clock.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct FrameStats {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};

FrameStats Summarise(std::vector<double> ms) {
    FrameStats s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    for (double v : ms) s.mean += v;
    s.mean /= static_cast<double>(ms.size());
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    s.max = ms.back();
    return s;
}

// 600 frames of the real game from boot, the bot walking the level: every screen, the
// street, the camera blends and the reload are in the sample. Arguments: multisample count
// (4 is the game's; 2 and 0 for comparison) and shadows on or off.
void BM_GameFrame540x960(benchmark::State& state) {
    Log::SetQuiet(true);
    Window win;
    if (!win.Open(540, 960)) return state.SkipWithError("no display");
    Renderer renderer;
    renderer.SetMultisampling(static_cast<int>(state.range(0)));
    renderer.SetShadows(state.range(1) != 0);
    std::string error;
    if (!renderer.Init(kDataDir, &error)) return state.SkipWithError(error.c_str());
    const std::unique_ptr<Engine> level = BootSeededLevel(state);
    if (!level) return;
    Engine& engine = *level;
    WalkingBot bot;
    RenderFrame frame;
    const Vec2 size{540, 960};
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    size_t mostItems = 0;
    int shadowRedraws = 0;
    double redrawMs = 0;  // the frames that redrew the shadow map, together
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        bot.BeforeFrame(size);
        bench::PlayAndPresentFrame(engine, renderer, frame, win);
        ms.push_back(MsSince(t0));
        mostItems = std::max(mostItems, frame.items.size());
        if (renderer.LastStats().shadowRedrawn) {
            ++shadowRedraws;
            redrawMs += ms.back();
        }
    }
    const double cpuPerFrame = (ProcessCpuMs() - cpu0) / static_cast<double>(ms.size());
    renderer.Shutdown();
    const FrameStats s = Summarise(ms);
    state.counters["cpu_ms"] = cpuPerFrame;
    state.counters["mean_ms"] = s.mean;
    state.counters["p50_ms"] = s.p50;
    state.counters["p99_ms"] = s.p99;
    state.counters["max_ms"] = s.max;
    state.counters["items"] = static_cast<double>(mostItems);
    state.counters["shadow_redraws"] = shadowRedraws;
    state.counters["redraw_frame_ms"] = shadowRedraws ? redrawMs / shadowRedraws : 0;
    state.counters["msaa"] = renderer.Info().samples;
}
BENCHMARK(BM_GameFrame540x960)
    ->ArgNames({"samples", "shadows"})
    ->Args({4, 1})
    ->Args({2, 1})
    ->Args({0, 1})
    ->Args({4, 0})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// Forwards to the engine and notes when the first frame has been presented: the window loop
// asks WantsQuit() right after each swap.
class FirstFrameHost : public FrameHost {
public:
    FirstFrameHost(Engine& e, Clock::time_point t0) : engine_(e), t0_(t0) {}
    void BeforeInput() override { engine_.BeforeInput(); }
    void Step(float dt) override { engine_.Step(dt); }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override { engine_.BuildRenderFrame(f, px); }
    void EndOfFrame() override { engine_.EndOfFrame(); }
    int64_t FrameCount() const override { return engine_.FrameCount(); }
    bool WantsQuit() const override {
        if (engine_.FrameCount() >= 1 && presentedMs < 0) presentedMs = MsSince(t0_);
        return presentedMs >= 0;
    }
    mutable double presentedMs = -1;

private:
    Engine& engine_;
    Clock::time_point t0_;
};

// From constructing the engine (settings, every asset and scene validated, the first scene
// built) through opening the window to the first frame on screen.
void BM_GameStartupToFirstFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    std::vector<double> ms;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        EngineOptions opt;
        opt.dataDir = kDataDir;
        opt.seeded = true;
        opt.seed = 1;
        Engine engine(opt);
        std::vector<std::string> errors;
        if (!engine.Boot(errors)) return state.SkipWithError("boot failed");
        FirstFrameHost host(engine, t0);
        LoopOptions loop;
        loop.dataDir = kDataDir;
        std::string error;
        if (RunWindowed(host, loop, &error) != 0) return state.SkipWithError(error.c_str());
        ms.push_back(host.presentedMs);
    }
    state.counters["first_frame_ms"] = Median(ms);
}
BENCHMARK(BM_GameStartupToFirstFrame)->Iterations(7)->Unit(benchmark::kMillisecond);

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

struct ChildRun {
    bool ok = false;
    double wallMs = 0;
    double peakRssMb = 0;
};

// Runs a program to its end with stdout and stderr dropped; the peak resident size comes from
// the kernel's accounting of the child.
ChildRun RunChild(const std::vector<std::string>& args) {
    ChildRun r;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wallMs = MsSince(t0);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

std::string FreshSaveDir() {
    char pattern[] = "/tmp/openhouse-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// A whole level played by the game's own bot in its window, the process as a player runs it.
void BM_GamePeakMemoryOneLevel(benchmark::State& state) {
    std::vector<double> rss, wall;
    for (auto _ : state) {
        const std::string save = FreshSaveDir();
        ChildRun r = RunChild(
            {g_gameBinary, "--autoplay", "--levels", "1", "--seed", "1", "--save-dir", save});
        std::filesystem::remove_all(save);
        if (!r.ok) return state.SkipWithError(("could not run " + g_gameBinary).c_str());
        rss.push_back(r.peakRssMb);
        wall.push_back(r.wallMs);
    }
    state.counters["peak_rss_mb"] = Median(rss);
    state.counters["wall_ms"] = Median(wall);
}
BENCHMARK(BM_GamePeakMemoryOneLevel)->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole process to its exit after one frame, beside a bare window process doing the same:
// start-up as a player waits for it, loading of the libraries included. Arg 0: a fresh save
// folder each time (the first launch: shaders compiled, their files written at exit); 1: one
// save folder kept from launch to launch, as a player's is (shaders loaded from its cache).
void BM_ProcessToFirstFrameAndExit(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const std::string keptSave = kept ? FreshSaveDir() : std::string();
    if (kept) RunChild({g_gameBinary, "--frames", "1", "--seed", "1", "--save-dir", keptSave});
    std::vector<double> game, bare, gameRss, bareRss;
    for (auto _ : state) {
        const std::string save = kept ? keptSave : FreshSaveDir();
        ChildRun g = RunChild({g_gameBinary, "--frames", "1", "--seed", "1", "--save-dir", save});
        if (!kept) std::filesystem::remove_all(save);
        ChildRun b = RunChild({g_selfBinary, "--bare-window", "1"});
        if (!g.ok || !b.ok) return state.SkipWithError("a child run failed");
        game.push_back(g.wallMs), bare.push_back(b.wallMs);
        gameRss.push_back(g.peakRssMb), bareRss.push_back(b.peakRssMb);
    }
    state.counters["game_ms"] = Median(game);
    state.counters["bare_ms"] = Median(bare);
    state.counters["ratio"] = Median(game) / std::max(1e-3, Median(bare));
    state.counters["game_rss_mb"] = Median(gameRss);
    state.counters["bare_rss_mb"] = Median(bareRss);
    if (kept) std::filesystem::remove_all(keptSave);
}
BENCHMARK(BM_ProcessToFirstFrameAndExit)
    ->ArgName("kept_save")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// A bare window process presenting `frames` cleared frames: the memory and time floor.
int BareWindow(int frames) {
    Window win;
    if (!win.Open(540, 960)) return 1;
    for (int i = 0; i < frames; ++i) {
        glClearColor(0.5f, 0.7f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(win.window);
    }
    glFinish();
    return 0;
}

}  // namespace
}  // namespace openhouse

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    openhouse::g_selfBinary = self.string();
    openhouse::g_gameBinary = (self.parent_path().parent_path() / "openhouse").string();
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bare-window") == 0 && i + 1 < argc)
            return openhouse::BareWindow(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--game") == 0 && i + 1 < argc) {
            openhouse::g_gameBinary = argv[++i];
            continue;
        }
        rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
