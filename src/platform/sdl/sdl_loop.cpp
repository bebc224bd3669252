// SDL2 window, GL context, event translation and the real-time frame loop.
#include "platform/sdl/sdl_loop.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/video_probe.h"
#include "platform/services/app_focus.h"
#include "platform/services/quality.h"

namespace openhouse {
namespace {

constexpr float kMaxFrameSeconds = 0.1f;              // a stall must not turn into one huge step
constexpr double kFallbackFrameSeconds = 1.0 / 60.0;  // pacing when vsync is unavailable

std::string NoDisplayMessage(const char* sdlError) {
    return std::string("no display found (") +
           (sdlError && *sdlError ? sdlError : "unknown reason") +
           "); run with --headless --autoplay to play without a window";
}

// Owns what SDL hands out, releasing it in reverse order on every way out of the loop.
struct Session {
    bool videoUp = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Session() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) StopKeptVideo();
    }
};

// The 3D pass antialiases into a target of the renderer's own and the UI is flat, so the
// window asks for neither multisampling nor depth: one window, opened once.
// In a browser the window is the page's canvas, sized by the page, and its GL is WebGL 2,
// which SDL asks for as OpenGL ES 3.0.
bool OpenWindow(Session& s, const LoopOptions& opt) {
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    s.window =
        SDL_CreateWindow("Open House", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(opt.windowWidth, 64), std::max(opt.windowHeight, 64),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) return false;
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) return false;
    SDL_GL_MakeCurrent(s.window, s.context);
    return true;
}

// Window points to drawable pixels.
struct PixelScale {
    float x = 1, y = 1;
    Vec2 Apply(float px, float py) const { return {px * x, py * y}; }
};

PixelScale MeasureScale(SDL_Window* window, int& drawW, int& drawH) {
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window, &winW, &winH);
    SDL_GL_GetDrawableSize(window, &drawW, &drawH);
    PixelScale s;
    if (winW > 0 && winH > 0) {
        s.x = static_cast<float>(drawW) / static_cast<float>(winW);
        s.y = static_cast<float>(drawH) / static_cast<float>(winH);
    }
    return s;
}

// Puts SDL's pointer grab in line with what the game asked of Input.
struct CursorState {
    CursorLockMode lock = CursorLockMode::None;
    bool visible = true;
    void Apply(SDL_Window* window) {
        CursorLockMode want = Input::CursorLock();
        if (want != lock) {
            SDL_SetRelativeMouseMode(want == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowGrab(window, want == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
            lock = want;
        }
        bool wantVisible = Input::CursorVisible();
        if (wantVisible != visible) {
            SDL_ShowCursor(wantVisible ? SDL_ENABLE : SDL_DISABLE);
            visible = wantVisible;
        }
    }
};

// The mouse id of the bot's pushed events, so they can be told from the real pointer's.
constexpr Uint32 kDrivenMouseId = 0x0B07;

struct EventState {
    bool followFocus = false;
    // Once the bot drives the pointer, the real one is ignored: on a shared display another
    // window opening or closing moves it, and its motion would land between the bot's.
    bool onlyDrivenPointer = false;
    bool quit = false;
    bool overlay = false;
    bool hasPrimaryFinger = false;
    SDL_FingerID primaryFinger = 0;
    bool pick = false;  // the pointer went down with the overlay open, at pickAt
    Vec2 pickAt;
    void PointerDown(Vec2 at) {
        if (overlay) pick = true, pickAt = at;
    }
};

// Turns Input::DrivePointer calls (the player bot's) into SDL mouse events at the matching
// window point, queued for this frame's event loop like a real mouse's.
struct PointerDriver {
    SDL_Window* window = nullptr;
    PixelScale scale;
    bool held = false;
    bool moved = false;
    int x = 0, y = 0;

    void Drive(Vec2 windowPos, bool down) {
        const int px = static_cast<int>(std::lround(windowPos.x / std::max(scale.x, 1e-3f)));
        const int py = static_cast<int>(std::lround(windowPos.y / std::max(scale.y, 1e-3f)));
        const Uint32 id = SDL_GetWindowID(window);
        if (!moved || px != x || py != y) {
            SDL_Event m{};
            m.motion.type = SDL_MOUSEMOTION;
            m.motion.windowID = id;
            m.motion.which = kDrivenMouseId;
            m.motion.state = held ? SDL_BUTTON_LMASK : 0;
            m.motion.x = px, m.motion.y = py;
            m.motion.xrel = moved ? px - x : 0;
            m.motion.yrel = moved ? py - y : 0;
            SDL_PushEvent(&m);
            x = px, y = py, moved = true;
        }
        if (down == held) return;
        SDL_Event b{};
        b.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.windowID = id;
        b.button.which = kDrivenMouseId;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = px, b.button.y = py;
        SDL_PushEvent(&b);
        held = down;
    }
};

// Installs the driver for the loop's lifetime.
struct PointerDriverScope {
    explicit PointerDriverScope(PointerDriver& d) {
        Input::SetPointerDriver([&d](Vec2 at, bool down) { d.Drive(at, down); });
    }
    ~PointerDriverScope() { Input::SetPointerDriver(nullptr); }
    PointerDriverScope(const PointerDriverScope&) = delete;
    PointerDriverScope& operator=(const PointerDriverScope&) = delete;
};

void Translate(const SDL_Event& e, const PixelScale& scale, int drawW, int drawH, EventState& st) {
    switch (e.type) {
        case SDL_QUIT:
            st.quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    st.quit = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (st.followFocus) AppFocus::SetAway(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    if (st.followFocus) AppFocus::SetAway(false);
                    break;
                default:
                    break;
            }
            break;
        // A phone sends these when the app goes to the background and comes back.
        case SDL_APP_WILLENTERBACKGROUND:
            if (st.followFocus) AppFocus::SetAway(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (st.followFocus) AppFocus::SetAway(false);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            const bool down = e.type == SDL_KEYDOWN;
            Key k = KeyFromSdlKeycode(e.key.keysym.sym);
            if (k == Key::None) break;
            if (k == Key::F1 && down) {
                st.overlay = !st.overlay;
                DebugView::SetOverlayOpen(st.overlay);
            }
            Input::InjectKey(k, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as fingers below; SDL's mouse copies of them would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (st.onlyDrivenPointer && e.button.which != kDrivenMouseId) break;
            const Vec2 at =
                scale.Apply(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Input::InjectPointer(at, e.type == SDL_MOUSEBUTTONDOWN);
            if (e.type == SDL_MOUSEBUTTONDOWN) st.PointerDown(at);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (st.onlyDrivenPointer && e.motion.which != kDrivenMouseId) break;
            Input::InjectPointerMove(
                scale.Apply(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            Input::InjectMouseDelta(
                scale.Apply(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPoint t;
            t.id = static_cast<int64_t>(e.tfinger.fingerId);
            t.position = {e.tfinger.x * static_cast<float>(drawW),
                          e.tfinger.y * static_cast<float>(drawH)};
            t.phase = e.type == SDL_FINGERDOWN ? TouchPoint::Phase::Began
                      : e.type == SDL_FINGERUP ? TouchPoint::Phase::Ended
                                               : TouchPoint::Phase::Moved;
            Input::InjectTouch(t);
            if (e.type == SDL_FINGERDOWN && !st.hasPrimaryFinger) {
                st.hasPrimaryFinger = true;
                st.primaryFinger = e.tfinger.fingerId;
                Input::InjectPointer(t.position, true);
                st.PointerDown(t.position);
            } else if (st.hasPrimaryFinger && e.tfinger.fingerId == st.primaryFinger) {
                if (e.type == SDL_FINGERUP) {
                    Input::InjectPointer(t.position, false);
                    st.hasPrimaryFinger = false;
                } else {
                    Input::InjectPointerMove(t.position);
                }
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

Key KeyFromSdlKeycode(int32_t keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<Key>(static_cast<int32_t>(Key::A) + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<Key>(static_cast<int32_t>(Key::Num0) + (keycode - SDLK_0));
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return static_cast<Key>(static_cast<int32_t>(Key::F1) + (keycode - SDLK_F1));
    switch (keycode) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Key::Backspace;  // Android's back button
        case SDLK_TAB:
            return Key::Tab;
        default:
            return Key::None;
    }
}

namespace {
// The screenshot is written beside its final name and renamed: both must be possible.
bool CanWriteScreenshot(const std::string& path, std::string& why) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(tmp.c_str());
    return true;
}
}  // namespace

bool WindowedAvailable(std::string* why) {
    // Kept up when it works: the window that follows starts no second time.
    std::string problem;
    if (KeepVideoStarted(problem)) return true;
    if (why) *why = problem;
    return false;
}

namespace {

// Everything the window's frames share, alive from the first frame to the last. One call of
// Frame() is one frame: the desktop calls it in a loop, the browser once per animation frame.
struct WindowRun {
    FrameHost& host;
    const LoopOptions& opt;
    std::string* error;
    Session s;
    // Sound for as long as the window runs; detached (in the destructor) before the device
    // closes.
    SdlAudioOutput audioOutput;
    bool audioAttached = false;
    Renderer renderer;
    bool vsync = false;
    size_t warningsShown = 0;
    // Screenshot runs keep the highest quality under auto, so their pictures stay the same.
    QualityGovernor quality{
        opt.fixedStep && opt.quality == QualityChoice::Auto ? QualityChoice::High : opt.quality};
    RenderFrame frame;
    EventState events;
    CursorState cursor;
    PointerDriver driver;
    std::unique_ptr<PointerDriverScope> driverScope;
    std::string overlay;
    double ticksPerSecond = 1;
    Uint64 last = 0;
    double frameSeconds = kFallbackFrameSeconds;
    bool first = true;
    int status = 0;

    WindowRun(FrameHost& h, const LoopOptions& o, std::string* e) : host(h), opt(o), error(e) {
        events.followFocus = opt.followFocus;
        // In real time the loading screen shows how far the scene reader really is; fixed
        // steps replay, so they keep the paced loads of the headless loop.
        SceneManager::SetPacedLoads(opt.fixedStep);
    }
    ~WindowRun() {
        if (audioAttached) Audio::AttachOutput(nullptr);
        SceneManager::SetPacedLoads(true);
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    int Fail(const std::string& message) {
        if (error) *error = message;
        return 1;
    }

    // 0 when the window is up and drawing, else non-zero with the error set.
    int Open() {
        // Found out before the first frame, not after the last one.
        if (!opt.screenshotPath.empty()) {
            std::string why;
            if (!CanWriteScreenshot(opt.screenshotPath, why))
                return Fail("cannot save the screenshot as " + opt.screenshotPath + ": " + why);
        }
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (std::string problem; !KeepVideoStarted(problem))
            return Fail(NoDisplayMessage(problem.c_str()));
        s.videoUp = true;
        if (!OpenWindow(s, opt)) {
            if (!s.window) return Fail(NoDisplayMessage(SDL_GetError()));
            const std::string refused = SDL_GetError();
            return Fail("the shaders need an OpenGL 3.3 core context, which the driver refused (" +
                        refused + "); it offers " + DescribeOfferedGl(s.window));
        }

        vsync = SDL_GL_SetSwapInterval(1) == 0;
        if (!vsync) SDL_GL_SetSwapInterval(0);
        Audio::AttachOutput(&audioOutput);
        audioAttached = true;

        renderer.SetMultisampling(quality.Samples());
        renderer.SetRenderScale(quality.Scale());
        renderer.SetCacheFolder(opt.cacheDir);
        std::string initError;
        if (!renderer.Init(opt.dataDir, &initError))
            return Fail("cannot draw in this window: " + initError);
        if (!renderer.Warnings().empty()) std::fputs(renderer.Warnings().c_str(), stderr);
        warningsShown = renderer.Warnings().size();
        SDL_ShowWindow(s.window);

        driver.window = s.window;
        driverScope = std::make_unique<PointerDriverScope>(driver);
        ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
        last = SDL_GetPerformanceCounter();
        return 0;
    }

    // False once the loop is over (quit, the frame limit, a failed screenshot).
    bool Frame() {
        int drawW = 0, drawH = 0;
        PixelScale scale = MeasureScale(s.window, drawW, drawH);
        driver.scale = scale;
        // The bot first: what it drives arrives among this frame's events.
        host.BeforeInput();
        events.onlyDrivenPointer = driver.moved;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // A resize counts from the event on, so this frame is laid out at the new size.
            if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                              e.window.event == SDL_WINDOWEVENT_RESIZED))
                driver.scale = scale = MeasureScale(s.window, drawW, drawH);
            Translate(e, scale, drawW, drawH, events);
        }
        if (events.quit) return false;
        if (events.pick) {
            host.DebugPick(events.pickAt);
            events.pick = false;
        }

        const Uint64 now = SDL_GetPerformanceCounter();
        frameSeconds =
            first ? kFallbackFrameSeconds : static_cast<double>(now - last) / ticksPerSecond;
        last = now;
        first = false;

        Input::BeginFrame();
        // Screenshot runs step fixed 1/60 s frames so frame N shows the same moment anywhere.
        const float stepSeconds =
            opt.fixedStep ? 1.0f / 60.0f
                          : std::min(static_cast<float>(frameSeconds), kMaxFrameSeconds);
        host.Step(stepSeconds);
        cursor.Apply(s.window);
        host.BuildRenderFrame(frame, Vec2{static_cast<float>(drawW), static_cast<float>(drawH)});
        if (events.overlay) {
            char timing[96];
            std::snprintf(timing, sizeof timing, "\nframe %.1f ms, vsync %s, quality %s%s",
                          frameSeconds * 1000.0, vsync ? "on" : "off",
                          QualityLevelName(quality.level()), quality.adapts() ? " (auto)" : "");
            overlay = host.DebugSummary();
            overlay += timing;
        }
        renderer.SetDeveloperOverlay(events.overlay, overlay);
        renderer.SetPixelDensity(std::max(scale.x, scale.y));
        renderer.Draw(frame, drawW, drawH);
        if (renderer.Warnings().size() > warningsShown) {
            std::fputs(renderer.Warnings().c_str() + warningsShown, stderr);
            warningsShown = renderer.Warnings().size();
        }
        host.EndOfFrame();

        const bool lastFrame = opt.maxFrames >= 0 && host.FrameCount() >= opt.maxFrames;
        if (lastFrame && !opt.screenshotPath.empty()) {
            std::string shotError;
            if (!renderer.SaveScreenshot(opt.screenshotPath, drawW, drawH, &shotError))
                status = Fail("screenshot failed: " + shotError);
            return false;
        }
        const Uint64 beforeSwap = SDL_GetPerformanceCounter();
        SDL_GL_SwapWindow(s.window);
        // With vsync the swap waits for the display, which is no cost of the picture.
        const Uint64 workEnd = vsync ? beforeSwap : SDL_GetPerformanceCounter();
        if (quality.Observe(static_cast<double>(workEnd - now) / ticksPerSecond)) {
            renderer.SetMultisampling(quality.Samples());
            renderer.SetRenderScale(quality.Scale());
        }
        if (lastFrame || host.WantsQuit()) return false;
#ifndef __EMSCRIPTEN__
        // Without vsync, pace to about 60 Hz rather than spin; fixed-step runs go flat out.
        // (The browser paces its own frames.)
        if (!vsync && !opt.fixedStep) {
            const double spent =
                static_cast<double>(SDL_GetPerformanceCounter() - now) / ticksPerSecond;
            if (spent < kFallbackFrameSeconds)
                SDL_Delay(static_cast<Uint32>((kFallbackFrameSeconds - spent) * 1000.0));
        }
#endif
        return true;
    }
};

#ifdef __EMSCRIPTEN__
void BrowserFrame(void* arg) {
    auto* run = static_cast<WindowRun*>(arg);
    const bool first = run->first;
    const bool more = run->Frame();
    // The page's loading indicator stays until the game has drawn something of its own.
    if (first)
        EM_ASM({
            if (Module["openHouseFirstFrame"]) Module["openHouseFirstFrame"]();
        });
    if (more) return;
    emscripten_cancel_main_loop();
    // The page shows that the game has ended (a finished --levels run, for instance).
    EM_ASM(
        {
            if (Module["openHouseEnded"]) Module["openHouseEnded"]($0);
        },
        run->status);
}
#endif

}  // namespace

int RunWindowed(FrameHost& host, const LoopOptions& opt, std::string* error) {
#ifdef __EMSCRIPTEN__
    // The browser calls the frames; this call never returns, and the run lives on with the
    // page (main's locals too: the browser's loop takes over without unwinding them).
    auto* run = new WindowRun(host, opt, error);
    if (int failed = run->Open()) {
        delete run;
        return failed;
    }
    EM_ASM({
        if (Module["openHouseLooping"]) Module["openHouseLooping"]();
    });
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, 1);
    return 0;
#else
    auto run = std::make_unique<WindowRun>(host, opt, error);
    if (int failed = run->Open()) return failed;
    while (run->Frame()) {
    }
    run->renderer.Shutdown();
    return run->status;
#endif
}

}  // namespace openhouse
