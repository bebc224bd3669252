// The windowed frame loop: event translation, timing, stepping, quality, drawing, screenshots.
#include "platform/window/window_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/engine/debug_view.h"
#include "platform/render/renderer.h"
#include "platform/scene/frame_change.h"
#include "platform/scene/scene.h"
#include "platform/services/app_focus.h"
#include "platform/services/quality.h"
#include "platform/services/settings.h"

namespace openhouse {
namespace {

constexpr float kMaxFrameSeconds = 0.1f;              // a stall must not turn into one huge step
constexpr double kFallbackFrameSeconds = 1.0 / 60.0;  // pacing when vsync is unavailable

// Puts the window's pointer grab in line with what the game asked of Input.
struct CursorState {
    CursorLockMode lock = CursorLockMode::None;
    bool visible = true;
    void Apply(WindowBackend& window) {
        CursorLockMode want = Input::CursorLock();
        if (want != lock) {
            window.SetCursorLock(want);
            lock = want;
        }
        bool wantVisible = Input::CursorVisible();
        if (wantVisible != visible) {
            window.SetCursorVisible(wantVisible);
            visible = wantVisible;
        }
    }
};

struct EventState {
    bool followFocus = false;
    // Once the bot drives the pointer, the real one is ignored: on a shared display another
    // window opening or closing moves it, and its motion would land between the bot's.
    bool onlyDrivenPointer = false;
    bool quit = false;
    bool overlay = false;
    bool hasPrimaryFinger = false;
    int64_t primaryFinger = 0;
    bool pick = false;  // the pointer went down with the overlay open, at pickAt
    Vec2 pickAt;
    void PointerDown(Vec2 at) {
        if (overlay) pick = true, pickAt = at;
    }
};

// Turns Input::DrivePointer calls (the player bot's) into pointer events at the matching
// window point, queued for this frame's events like a real mouse's.
struct PointerDriver {
    WindowBackend* window = nullptr;
    PixelScale scale;
    bool held = false;
    bool moved = false;
    int x = 0, y = 0;

    void Drive(Vec2 windowPos, bool down) {
        const int px = static_cast<int>(std::lround(windowPos.x / std::max(scale.x, 1e-3f)));
        const int py = static_cast<int>(std::lround(windowPos.y / std::max(scale.y, 1e-3f)));
        if (!moved || px != x || py != y) {
            WindowEvent m;
            m.kind = WindowEvent::Kind::Motion;
            m.driven = true;
            m.x = static_cast<float>(px), m.y = static_cast<float>(py);
            m.dx = static_cast<float>(moved ? px - x : 0);
            m.dy = static_cast<float>(moved ? py - y : 0);
            window->Push(m);
            x = px, y = py, moved = true;
        }
        if (down == held) return;
        WindowEvent b;
        b.kind = WindowEvent::Kind::Button;
        b.driven = true;
        b.down = down;
        b.x = static_cast<float>(px), b.y = static_cast<float>(py);
        window->Push(b);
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

// True when the event needs the frame drawn whatever it looks like: input the game takes, or
// the window's own need (a new size, a picture lost under another window). Focus changes do
// not: what the game makes of them (the pause card) changes the frame itself.
bool Translate(const WindowEvent& e, const PixelScale& scale, int drawW, int drawH,
               EventState& st) {
    switch (e.kind) {
        case WindowEvent::Kind::Quit:
            st.quit = true;
            return false;
        case WindowEvent::Kind::Resized:
        case WindowEvent::Kind::Exposed:
            return true;
        case WindowEvent::Kind::FocusLost:
            if (st.followFocus) AppFocus::SetAway(true);
            return false;
        case WindowEvent::Kind::FocusGained:
            if (st.followFocus) AppFocus::SetAway(false);
            return false;
        case WindowEvent::Kind::Key:
            if (e.key == Key::F1 && e.down) {
                st.overlay = !st.overlay;
                DebugView::SetOverlayOpen(st.overlay);
            }
            Input::InjectKey(e.key, e.down);
            return true;
        case WindowEvent::Kind::Button: {
            if (st.onlyDrivenPointer && !e.driven) return false;
            const Vec2 at = scale.Apply(e.x, e.y);
            Input::InjectPointer(at, e.down);
            if (e.down) st.PointerDown(at);
            return true;
        }
        case WindowEvent::Kind::Motion:
            if (st.onlyDrivenPointer && !e.driven) return false;
            Input::InjectPointerMove(scale.Apply(e.x, e.y));
            Input::InjectMouseDelta(scale.Apply(e.dx, e.dy));
            return true;
        case WindowEvent::Kind::Touch: {
            TouchPoint t;
            t.id = e.touchId;
            t.position = {e.x * static_cast<float>(drawW), e.y * static_cast<float>(drawH)};
            t.phase = e.phase;
            Input::InjectTouch(t);
            if (e.phase == TouchPoint::Phase::Began && !st.hasPrimaryFinger) {
                st.hasPrimaryFinger = true;
                st.primaryFinger = e.touchId;
                Input::InjectPointer(t.position, true);
                st.PointerDown(t.position);
            } else if (st.hasPrimaryFinger && e.touchId == st.primaryFinger) {
                if (e.phase == TouchPoint::Phase::Ended) {
                    Input::InjectPointer(t.position, false);
                    st.hasPrimaryFinger = false;
                } else {
                    Input::InjectPointerMove(t.position);
                }
            }
            return true;
        }
    }
    return false;
}

// The level auto last settled on, kept in the settings store (high the first time).
const char* const kQualityKey = "QualityLevel";
QualityLevel StoredQuality() {
    const int32_t stored = Settings::GetInt(kQualityKey, static_cast<int32_t>(QualityLevel::High));
    return stored == static_cast<int32_t>(QualityLevel::Low)      ? QualityLevel::Low
           : stored == static_cast<int32_t>(QualityLevel::Medium) ? QualityLevel::Medium
                                                                  : QualityLevel::High;
}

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

// Everything the window's frames share, alive from the first frame to the last.
struct WindowRun::State {
    WindowBackend& window;
    FrameHost& host;
    const LoopOptions& opt;
    std::string* error;
    bool audioAttached = false;
    // Null while the GL context is lost: a browser can take it away (a GPU process restart, a
    // tab in the background reclaimed) and hand it back empty.
    std::unique_ptr<Renderer> renderer;
    bool redraw = false;      // the window's picture is gone: draw the next frame whatever it shows
    bool prepared3d = false;  // the 3D programs are built after the first picture is up
    bool pictureUp = false;  // a frame has been drawn and presented
    bool vsync = false;
    size_t warningsShown = 0;
    // Screenshot runs keep the highest quality under auto, so their pictures stay the same;
    // otherwise auto starts where it settled last time.
    QualityGovernor quality{
        opt.fixedStep && opt.quality == QualityChoice::Auto ? QualityChoice::High : opt.quality,
        StoredQuality()};
    RenderFrame frame;
    FrameChange change;      // draws only frames that look different, or answer input
    int64_t askedDraws = 0;  // frames drawn for input or the window's sake
    EventState events;
    CursorState cursor;
    PointerDriver driver;
    std::unique_ptr<PointerDriverScope> driverScope;
    std::string overlay;
    double ticksPerSecond = 1;
    uint64_t last = 0;
    double frameSeconds = kFallbackFrameSeconds;
    bool first = true;
    int status = 0;

    State(WindowBackend& w, FrameHost& h, const LoopOptions& o, std::string* e)
        : window(w), host(h), opt(o), error(e) {
        events.followFocus = opt.followFocus;
        // In real time the loading screen shows how far the scene reader really is; fixed
        // steps replay, so they keep the paced loads of the headless loop.
        SceneManager::SetPacedLoads(opt.fixedStep);
    }
    ~State() {
        // Sound stops before the window's output closes.
        if (audioAttached) Audio::AttachOutput(nullptr);
        SceneManager::SetPacedLoads(true);
    }

    // The one way a renderer is made, at the start and again after a lost context: a fresh
    // one builds every GL object it owns from its inputs, whatever objects it has come to own.
    bool MakeRenderer(std::string* why) {
        auto made = std::make_unique<Renderer>();
        made->SetMultisampling(quality.Samples());
        made->SetRenderScale(quality.Scale());
        made->SetCacheFolder(opt.cacheDir);
        if (!made->Init(opt.dataDir, why)) return false;
        // Known before the first frame is drawn: a software rasteriser draws no multisampling.
        quality.SetSoftwareRenderer(IsSoftwareRenderer(made->Info().glRenderer));
        made->SetMultisampling(quality.Samples());
        // Once the 3D has been drawn, a renderer made again (a context given back) builds it now.
        if (prepared3d && !made->Prepare3d(why)) return false;
        if (!made->Warnings().empty()) std::fputs(made->Warnings().c_str(), stderr);
        warningsShown = made->Warnings().size();
        renderer = std::move(made);
        return true;
    }

    // On a lost context every GL call does nothing, deletions included: the renderer lets go
    // of its objects now, so none is touched once the context is back.
    void ContextLost() {
        if (!renderer) return;
        renderer->Shutdown();
        renderer.reset();
    }

    bool ContextRestored() {
        if (renderer) return true;
        std::string why;
        if (!MakeRenderer(&why)) {
            std::fprintf(stderr,
                         "openhouse: cannot draw again after the GL context came back: %s\n",
                         why.c_str());
            return false;
        }
        redraw = true;
        return true;
    }

    // The window's own insets and those the options fake (points, scaled to pixels).
    SafeInsets InsetsOf(const WindowSize& size) const {
        const SafeInsets& fake = opt.safeInsets;
        return {size.insets.top + fake.top * size.scale.y,
                size.insets.right + fake.right * size.scale.x,
                size.insets.bottom + fake.bottom * size.scale.y,
                size.insets.left + fake.left * size.scale.x};
    }

    int Fail(const std::string& message) {
        if (error) *error = message;
        return 1;
    }

    int Open() {
        // Found out before the first frame, not after the last one.
        if (!opt.screenshotPath.empty()) {
            std::string why;
            if (!CanWriteScreenshot(opt.screenshotPath, why))
                return Fail("cannot save the screenshot as " + opt.screenshotPath + ": " + why);
        }
        if (std::string why; !window.Open(opt, &why)) return Fail(why);

        vsync = window.Vsync();

        std::string initError;
        if (!MakeRenderer(&initError)) return Fail("cannot draw in this window: " + initError);
        window.Show();

        driver.window = &window;
        driverScope = std::make_unique<PointerDriverScope>(driver);
        ticksPerSecond = window.TicksPerSecond();
        last = window.Ticks();
        return 0;
    }

    bool Frame() {
        WindowSize size = window.Measure();
        int drawW = size.drawW, drawH = size.drawH;
        PixelScale scale = size.scale;
        driver.scale = scale;
        host.SetSafeInsets(InsetsOf(size));
        // The bot first: what it drives arrives among this frame's events.
        host.BeforeInput();
        events.onlyDrivenPointer = driver.moved;
        WindowEvent e;
        bool asked = false;  // some event needs this frame drawn, whatever it looks like
        while (window.Poll(e)) {
            // A resize counts from the event on, so this frame is laid out at the new size.
            if (e.kind == WindowEvent::Kind::Resized) {
                size = window.Measure();
                drawW = size.drawW, drawH = size.drawH;
                driver.scale = scale = size.scale;
                host.SetSafeInsets(InsetsOf(size));
            }
            if (Translate(e, scale, drawW, drawH, events)) asked = true;
        }
        if (events.quit) return false;
        if (events.pick) {
            host.DebugPick(events.pickAt);
            events.pick = false;
        }

        const uint64_t now = window.Ticks();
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
        cursor.Apply(window);
        host.BuildRenderFrame(frame, Vec2{static_cast<float>(drawW), static_cast<float>(drawH)});
        if (events.overlay) overlay = host.DebugSummary();
        const bool lastFrame = opt.maxFrames >= 0 && host.FrameCount() >= opt.maxFrames;
        // A screenshot run photographs one frame: those before it are stepped, not drawn.
        if (!opt.screenshotPath.empty() && !lastFrame) {
            host.EndOfFrame();
            return !host.WantsQuit();
        }
        // The saved frame is read back from the buffer just drawn, so it is always drawn.
        const bool shot = lastFrame && !opt.screenshotPath.empty();
        const float density = std::max(scale.x, scale.y);
        // Without a context nothing is drawn; the game plays on and shows again once it is back.
        const bool draw =
            renderer && change.NeedsDraw(frame,
                                         {drawW, drawH, events.overlay, overlay, quality.Samples(),
                                          CappedRenderScale(quality.Scale(), density)},
                                         asked || shot || redraw);
        if (draw) redraw = false;
        if (asked) ++askedDraws;
        if (opt.tally) *opt.tally = {change.drawn(), change.kept(), askedDraws};
        if (draw) {
            if (events.overlay) {
                char timing[160];
                std::snprintf(timing, sizeof timing,
                              "\nframe %.1f ms, vsync %s, quality %s%s\n"
                              "frames kept unchanged: %lld of %lld",
                              frameSeconds * 1000.0, vsync ? "on" : "off",
                              QualityLevelName(quality.level()), quality.adapts() ? " (auto)" : "",
                              static_cast<long long>(change.kept()),
                              static_cast<long long>(change.kept() + change.drawn()));
                overlay += timing;
            }
            renderer->SetDeveloperOverlay(events.overlay, overlay);
            renderer->SetPixelDensity(density);
            renderer->Draw(frame, drawW, drawH);
            if (renderer->Warnings().size() > warningsShown) {
                std::fputs(renderer->Warnings().c_str() + warningsShown, stderr);
                warningsShown = renderer->Warnings().size();
            }
        }
        host.EndOfFrame();

        if (shot) {
            std::string shotError;
            if (!renderer ||
                !renderer->SaveScreenshot(opt.screenshotPath, drawW, drawH, &shotError))
                status = Fail("screenshot failed: " + shotError);
            return false;
        }
        // A kept frame presents nothing: the picture on screen (in a browser, on the canvas)
        // stays, and its cheap work says nothing of what drawing costs.
        if (draw) {
            const uint64_t beforeSwap = window.Ticks();
            window.Present();
            // With vsync the swap waits for the display, which is no cost of the picture.
            const uint64_t workEnd = vsync ? beforeSwap : window.Ticks();
            if (quality.Observe(static_cast<double>(workEnd - now) / ticksPerSecond)) {
                renderer->SetMultisampling(quality.Samples());
                renderer->SetRenderScale(quality.Scale());
            }
            QualityLevel settled;
            if (quality.Settled(settled) && settled != StoredQuality())
                Settings::SetInt(kQualityKey, static_cast<int32_t>(settled));
        }
        // The 3D programs are built once the first picture is up, and the cache files made so
        // far written together: the splash waits for neither. (A run that ends here needs no
        // 3D; its cache files are written as the renderer shuts down.)
        if (draw && renderer && !prepared3d && !lastFrame && !host.WantsQuit()) {
            prepared3d = true;
            std::string why;
            if (!renderer->Prepare3d(&why)) {
                status = Fail("cannot draw in this window: " + why);
                return false;
            }
            renderer->KeepCaches();
        }
        // The sound device opens on the frame after the first picture went up: the loading
        // screen plays nothing, and a device can take tens of milliseconds to open (in a
        // browser, a frame of its own rather than a longer first one). What was asked for
        // meanwhile is recorded and, when it is still playing, heard from here on.
        if (!audioAttached && pictureUp) {
            Audio::AttachOutput(&window.AudioOut());
            audioAttached = true;
        }
        if (draw) pictureUp = true;
        if (lastFrame || host.WantsQuit()) return false;
        // Without vsync, or with nothing presented to wait on, pace to about 60 Hz rather than
        // spin: a kept frame waits for input, which ends the wait at once. Fixed-step runs go
        // flat out.
        if ((!vsync || !draw) && !opt.fixedStep) {
            const double spent = static_cast<double>(window.Ticks() - now) / ticksPerSecond;
            if (spent < kFallbackFrameSeconds) {
                if (draw)
                    window.Wait(kFallbackFrameSeconds - spent);
                else
                    window.WaitForEvent(kFallbackFrameSeconds - spent);
            }
        }
        return true;
    }
};

WindowRun::WindowRun(WindowBackend& window, FrameHost& host, const LoopOptions& options,
                     std::string* error)
    : s_(std::make_unique<State>(window, host, options, error)) {}
WindowRun::~WindowRun() = default;
int WindowRun::Open() {
    return s_->Open();
}
bool WindowRun::Frame() {
    return s_->Frame();
}
void WindowRun::Shutdown() {
    s_->ContextLost();
}
void WindowRun::ContextLost() {
    s_->ContextLost();
}
bool WindowRun::ContextRestored() {
    return s_->ContextRestored();
}
int WindowRun::Status() const {
    return s_->status;
}
bool WindowRun::BeforeFirstFrame() const {
    return s_->first;
}

}  // namespace openhouse
