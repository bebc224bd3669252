// Keyboard, pointer and touch state for one frame, fed by the window loop or injected.
//
//   if (Input::GetKeyDown(Key::Escape)) TogglePause();
//   if (Input::PointerPressed()) ui.Raycast(Input::PointerPosition());
//   Input::InjectPointer(pos, true);    // tests, before the frame runs
//   Input::DrivePointer(pos, true);     // the player bot: through the window when there is one
//
// One state for each engine, which makes it; read on the main thread. Positions are in window
// pixels, origin top left. The loop calls BeginFrame() before the frame's fixed steps, so "down
// this frame" means "since the previous frame". This does not map keys to actions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace openhouse {

class Service;

enum class Key : int32_t {
    None = 0,
    Escape,
    Left,
    Right,
    Up,
    Down,
    Space,
    Enter,
    Backspace,
    Tab,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

OPENHOUSE_DECLARE_ENUM(Key)

// None: free; Confined: kept inside the window; Locked: hidden and held in place, the window in
// relative mouse mode so the mouse axes keep reading. Headless runs only remember the mode.
enum class CursorLockMode : int32_t { None, Locked, Confined };
OPENHOUSE_DECLARE_ENUM(CursorLockMode)

struct TouchPoint {
    int64_t id = 0;
    Vec2 position;
    enum class Phase : int32_t { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
public:
    static bool GetKeyDown(Key k);  // went down this frame
    static bool GetKeyUp(Key k);    // went up this frame
    static bool GetKey(Key k);      // held

    static Vec2 PointerPosition();  // window pixels
    static bool PointerHeld();
    static bool PointerPressed();   // went down this frame
    static bool PointerReleased();  // went up this frame
    static Vec2 MouseDelta();       // pointer movement this frame, window pixels, y down
    // A named raw axis: "Mouse X" and "Mouse Y" are this frame's mouse movement in tenths of a
    // pixel, y up (a mouse moved up reads positive), unsmoothed; other names read 0.
    static float GetAxisRaw(std::string_view axis);
    static const std::vector<TouchPoint>& Touches();

    static CursorLockMode CursorLock();
    static void SetCursorLock(CursorLockMode mode);
    static bool CursorVisible();
    static void SetCursorVisible(bool visible);

    // Feeding, from the window loop or from tests and the bot. Events queue until BeginFrame.
    static void InjectKey(Key k, bool down);
    static void InjectPointer(Vec2 windowPos, bool down);
    static void InjectPointerMove(Vec2 windowPos);
    static void InjectMouseDelta(Vec2 delta);
    static void InjectTouch(const TouchPoint& t);
    // A pointer as a player moves it: a window loop installs a driver that turns it into the
    // window's own mouse events, so the loop's translation of them is what the game sees;
    // with no driver (headless runs, tests) it is InjectPointer. Positions in window pixels.
    using PointerDriver = std::function<void(Vec2 windowPos, bool down)>;
    static void SetPointerDriver(PointerDriver driver);  // an empty driver removes it
    static bool HasPointerDriver();
    static void DrivePointer(Vec2 windowPos, bool down);
    // Makes queued events this frame's state. Within one frame a press and a release of the
    // same key or pointer both count, so a click injected in one frame is still seen.
    static void BeginFrame();

    // The engine's: the state (nothing held, no driver), which the calls above use.
    static std::unique_ptr<Service> MakeService();
};

}  // namespace openhouse
