// What the shared window loop (window_run.h) needs of a platform's window, and nothing more:
// SDL2's on the desktop (platform/sdl/sdl_loop.cpp), the page's canvas through emscripten's
// HTML5 API in the browser (platform/web/html5_window.cpp).
//
//   SdlWindow window;                      // a WindowBackend
//   WindowRun run(window, host, options, &error);
//   if (run.Open() == 0) while (run.Frame()) {}
//
// Events come out in the order they happened, the loop's own pushed ones (the player bot's
// pointer) among them. Pointer positions are window points (a desktop window's points, a
// canvas's CSS pixels): the loop scales them to drawable pixels with the scale Measure gives.
// Touch positions are fractions of the window, as touch screens report them.
#pragma once

#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <cstdint>
#include <string>

#include "platform/engine/frame_loop.h"
#include "platform/services/audio.h"
#include "platform/services/input.h"

namespace openhouse {

struct WindowEvent {
    // Exposed: what was on screen was lost (another window covered it) and must be drawn again.
    enum class Kind : uint8_t {
        Quit,
        Resized,
        Exposed,
        FocusLost,
        FocusGained,
        Key,
        Button,
        Motion,
        Touch
    };
    Kind kind = Kind::Quit;
    bool down = false;     // Key, Button: pressed rather than released
    bool driven = false;   // Button, Motion: pushed for the player bot, not the real pointer's
    Key key = Key::None;   // Key: never None
    float x = 0, y = 0;    // Button, Motion: window points; Touch: fractions of the window
    float dx = 0, dy = 0;  // Motion: window points moved since the last motion
    int64_t touchId = 0;   // Touch
    TouchPoint::Phase phase = TouchPoint::Phase::Began;  // Touch: Began, Moved or Ended
};

// Window points to drawable pixels.
struct PixelScale {
    float x = 1, y = 1;
    Vec2 Apply(float px, float py) const { return {px * x, py * y}; }
};

struct WindowSize {
    int drawW = 0, drawH = 0;  // drawable pixels
    PixelScale scale;
    SafeInsets insets;  // drawable pixels the screen's notch and bars take (a phone's page)
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // The window and its GL context, current from now on; false with `error` set (a message
    // for the player: no display, a refused context).
    virtual bool Open(const LoopOptions& options, std::string* error) = 0;
    // Whether presenting waits for the display (so the loop need not pace itself).
    virtual bool Vsync() const = 0;
    virtual void Show() = 0;
    virtual WindowSize Measure() = 0;
    virtual bool Poll(WindowEvent& e) = 0;
    // Queued behind the events already waiting, for this frame's Poll.
    virtual void Push(const WindowEvent& e) = 0;
    virtual void Present() = 0;
    virtual uint64_t Ticks() = 0;
    virtual double TicksPerSecond() = 0;
    // Without vsync the desktop sleeps out the rest of a frame; a browser paces its own.
    virtual void Wait(double seconds) = 0;
    // Sleeps until an event arrives or the time is up (a frame that drew nothing new waits for
    // input this way); a browser paces its own frames.
    virtual void WaitForEvent(double seconds) = 0;
    virtual void SetCursorLock(CursorLockMode mode) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Sound for as long as the window is open.
    virtual AudioOutput& AudioOut() = 0;
};

}  // namespace openhouse
