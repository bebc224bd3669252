// The desktop's window: SDL2's window, GL context and events under the shared frame loop.
#include "platform/sdl/sdl_loop.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/video_probe.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_run.h"

namespace openhouse {
namespace {

// Serves both a video start that failed and a window that could not be created. A null or empty
// SDL error turns into "unknown reason", so the brackets are never left empty.
std::string NoDisplayMessage(const char* sdlError) {
    return std::string("no display found (") +
           (sdlError && *sdlError ? sdlError : "unknown reason") +
           "); run with --headless --autoplay to play without a window";
}

// Owns what SDL hands out, releasing it in reverse order on every way out of the loop.
struct Session {
    // Set once KeepVideoStarted has succeeded; until then the destructor leaves the video alone.
    bool videoUp = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The context goes before the window it was made for, and both go before StopKeptVideo, which
    // unloads the GL library and shuts the video subsystem they depend on. Each step is skipped if
    // Open never got that far.
    ~Session() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) StopKeptVideo();
    }
};

// The 3D pass antialiases into a target of the renderer's own and the UI is flat, so the
// window asks for neither multisampling nor depth: one window, opened once.
bool OpenWindow(Session& s, const LoopOptions& opt) {
    // The attributes have to be set before SDL_CreateWindow, because SDL picks the window's pixel
    // format from them; the profile and version are then used when the context is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    // A width or height below 64, zero and negative included, is raised to 64. With high DPI
    // allowed, the drawable may have more pixels than the window has points, which is why Measure
    // asks for both sizes.
    s.window =
        SDL_CreateWindow("Open House", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(opt.windowWidth, 64), std::max(opt.windowHeight, 64),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // On failure the session keeps what it already has: Open looks at whether the window is null
    // to tell this failure from a refused context, and the session's destructor releases the rest.
    if (!s.window) return false;
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) return false;
    SDL_GL_MakeCurrent(s.window, s.context);
    return true;
}

// The mouse id of the bot's pushed events, so they can be told from the real pointer's.
constexpr Uint32 kDrivenMouseId = 0x0B07;

// The desktop's window: SDL's, with SDL's events turned into the loop's.
class SdlWindow final : public WindowBackend {
public:
    bool Open(const LoopOptions& opt, std::string* error) override {
        // Both hints go in before the video starts. They stop SDL from making mouse events out of
        // touches and touches out of mouse events, so one press does not arrive as two kinds of
        // input.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (std::string problem; !KeepVideoStarted(problem)) {
            *error = NoDisplayMessage(problem.c_str());
            return false;
        }
        // Marked before the window is tried, so a failure in OpenWindow still gives the video
        // back.
        s_.videoUp = true;
        if (!OpenWindow(s_, opt)) {
            if (!s_.window) {
                *error = NoDisplayMessage(SDL_GetError());
                return false;
            }
            // Copied first, since DescribeOfferedGl makes further SDL calls that can replace the
            // error text.
            const std::string refused = SDL_GetError();
            *error = "the shaders need an OpenGL 3.3 core context, which the driver refused (" +
                     refused + "); it offers " + DescribeOfferedGl(s_.window);
            return false;
        }
        // SDL returns 0 when it accepts the interval. If waiting for the display's refresh is
        // refused, the interval is set to 0 explicitly and Vsync() reports false. This acts on the
        // current context, so it has to follow OpenWindow.
        vsync_ = SDL_GL_SetSwapInterval(1) == 0;
        if (!vsync_) SDL_GL_SetSwapInterval(0);
        return true;
    }
    bool Vsync() const override { return vsync_; }
    void Show() override { SDL_ShowWindow(s_.window); }

    // The scale is pixels per window point: a 1280x720 window with a 2560x1440 drawable gives 2 on
    // both axes. If either window dimension is 0, the scale keeps its default and nothing is
    // divided by zero.
    WindowSize Measure() override {
        int winW = 0, winH = 0;
        WindowSize size;
        SDL_GetWindowSize(s_.window, &winW, &winH);
        SDL_GL_GetDrawableSize(s_.window, &size.drawW, &size.drawH);
        if (winW > 0 && winH > 0) {
            size.scale.x = static_cast<float>(size.drawW) / static_cast<float>(winW);
            size.scale.y = static_cast<float>(size.drawH) / static_cast<float>(winH);
        }
        return size;
    }

    bool Poll(WindowEvent& out) override {
        SDL_Event e;
        // Events that Convert turns down are skipped here, so false means the queue is empty, not
        // that one event was of no use.
        while (SDL_PollEvent(&e))
            if (Convert(e, out)) return true;
        return false;
    }

    // As SDL mouse events in the window's own queue, so they keep their place among the rest.
    void Push(const WindowEvent& w) override {
        SDL_Event e{};
        const Uint32 id = SDL_GetWindowID(s_.window);
        if (w.kind == WindowEvent::Kind::Motion) {
            // The type is the first field of every member of SDL's event union, so writing it
            // through motion sets e.type as well.
            e.motion.type = SDL_MOUSEMOTION;
            e.motion.windowID = id;
            e.motion.which = kDrivenMouseId;
            // SDL's mouse events hold whole numbers, so fractions are dropped: 100.7 comes back
            // from Convert as 100.
            e.motion.x = static_cast<Sint32>(w.x), e.motion.y = static_cast<Sint32>(w.y);
            e.motion.xrel = static_cast<Sint32>(w.dx), e.motion.yrel = static_cast<Sint32>(w.dy);
        } else if (w.kind == WindowEvent::Kind::Button) {
            e.button.type = w.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = id;
            e.button.which = kDrivenMouseId;
            // It has to be the left button, the only one Convert lets through.
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = w.down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(w.x), e.button.y = static_cast<Sint32>(w.y);
        } else {
            return;  // only the pointer is driven
        }
        // It joins the end of the queue, so Poll returns it after the events already waiting, and
        // Convert marks it as driven by its mouse id.
        SDL_PushEvent(&e);
    }

    void Present() override { SDL_GL_SwapWindow(s_.window); }
    uint64_t Ticks() override { return SDL_GetPerformanceCounter(); }
    double TicksPerSecond() override { return static_cast<double>(SDL_GetPerformanceFrequency()); }
    // Cut to whole milliseconds: 0.0165 s waits 16 ms, and anything under 0.001 s asks for 0. The
    // value must not be negative, as it is converted to an unsigned type.
    void Wait(double seconds) override { SDL_Delay(static_cast<Uint32>(seconds * 1000.0)); }
    void WaitForEvent(double seconds) override {
        // With a null event SDL leaves what arrived in the queue, so the wait ends early and the
        // next Poll still gets that event.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000.0));
    }
    // Both switches are set on every call, so going from Locked to Confined also ends relative
    // mode, and a mode that is neither turns both off.
    void SetCursorLock(CursorLockMode mode) override {
        SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(s_.window, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    }
    void SetCursorVisible(bool visible) override {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    AudioOutput& AudioOut() override { return audio_; }

private:
    // False for what the loop has no use for.
    static bool Convert(const SDL_Event& e, WindowEvent& out) {
        // Cleared first, so no field of the previous event lingers in a reused `out`, even when
        // the result is false.
        out = WindowEvent{};
        switch (e.type) {
            case SDL_QUIT:
                out.kind = WindowEvent::Kind::Quit;
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        out.kind = WindowEvent::Kind::Quit;
                        return true;
                    // SDL can send both for a single resize, so Resized may come twice in a row.
                    // It carries no size; Measure gives the current one.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        out.kind = WindowEvent::Kind::Resized;
                        return true;
                    case SDL_WINDOWEVENT_EXPOSED:
                        out.kind = WindowEvent::Kind::Exposed;
                        return true;
                    // Minimising a focused window can produce both, so a FocusLost may follow
                    // another without a FocusGained between them.
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        out.kind = WindowEvent::Kind::FocusLost;
                        return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        out.kind = WindowEvent::Kind::FocusGained;
                        return true;
                    default:
                        return false;
                }
            // A phone sends these when the app goes to the background and comes back.
            case SDL_APP_WILLENTERBACKGROUND:
                out.kind = WindowEvent::Kind::FocusLost;
                return true;
            case SDL_APP_DIDENTERFOREGROUND:
                out.kind = WindowEvent::Kind::FocusGained;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key repeats its key-down; dropping the repeats leaves one press and one
                // release.
                if (e.key.repeat) return false;
                out.kind = WindowEvent::Kind::Key;
                out.down = e.type == SDL_KEYDOWN;
                out.key = KeyFromSdlKeycode(e.key.keysym.sym);
                // A key the game has no name for is dropped here, although `out` has been partly
                // filled by then.
                return out.key != Key::None;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as fingers below; SDL's mouse copies of them would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    return false;
                out.kind = WindowEvent::Kind::Button;
                out.down = e.type == SDL_MOUSEBUTTONDOWN;
                out.driven = e.button.which == kDrivenMouseId;
                out.x = static_cast<float>(e.button.x), out.y = static_cast<float>(e.button.y);
                return true;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
                out.kind = WindowEvent::Kind::Motion;
                out.driven = e.motion.which == kDrivenMouseId;
                out.x = static_cast<float>(e.motion.x), out.y = static_cast<float>(e.motion.y);
                // SDL's own relative motion, not a difference of positions: in relative mode the
                // deltas go on while the pointer itself stays put.
                out.dx = static_cast<float>(e.motion.xrel);
                out.dy = static_cast<float>(e.motion.yrel);
                return true;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                out.kind = WindowEvent::Kind::Touch;
                out.touchId = static_cast<int64_t>(e.tfinger.fingerId);
                // SDL gives finger positions as fractions of the window, so 0.5 is the middle,
                // whereas mouse positions are in window points. They are passed on unscaled.
                out.x = e.tfinger.x, out.y = e.tfinger.y;
                out.phase = e.type == SDL_FINGERDOWN ? TouchPoint::Phase::Began
                            : e.type == SDL_FINGERUP ? TouchPoint::Phase::Ended
                                                     : TouchPoint::Phase::Moved;
                return true;
            default:
                return false;
        }
    }

    // After the session, so the audio device closes before the window and video go.
    Session s_;
    SdlAudioOutput audio_;
    bool vsync_ = false;
};

}  // namespace

// Letters, digits and function keys are mapped by their distance from the first of the run: SDLK_c
// is 2 past SDLK_a, so it becomes Key::A + 2. This needs Key to list A to Z, Num0 to Num9 and F1
// to F12 without gaps and in that order.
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

// On success `why` is left untouched and the video stays up until a window session ends or
// StopKeptVideo is called. On failure KeepVideoStarted has already undone its start.
bool WindowedAvailable(std::string* why) {
    // Kept up when it works: the window that follows starts no second time.
    std::string problem;
    if (KeepVideoStarted(problem)) return true;
    if (why) *why = problem;
    return false;
}

int RunWindowed(FrameHost& host, const LoopOptions& opt, std::string* error) {
    SdlWindow window;
    // Made after the window and so destroyed before it, since the run is handed a reference to it.
    auto run = std::make_unique<WindowRun>(window, host, opt, error);
    // A non-zero result is returned as the status directly, without Frame or Shutdown being
    // called; the window's destructor then releases whatever was opened.
    if (int failed = run->Open()) return failed;
    // The body is empty because Frame does all of a frame's work and returns false once the loop
    // should end.
    while (run->Frame()) {
    }
    run->Shutdown();
    return run->Status();
}

}  // namespace openhouse
