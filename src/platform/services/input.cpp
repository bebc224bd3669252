// Input state: queued events become the frame's state at BeginFrame.
#include "platform/services/input.h"

#include <array>
#include <string>
#include <utility>

#include "platform/core/service.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER_ENUM(CursorLockMode, "CursorLockMode",
                        {{"None", 0}, {"Locked", 1}, {"Confined", 2}})

// Authored keys by name: "W", "Escape", "Num1", "F2"; the table follows Key's order.
static_assert(static_cast<int32_t>(Key::A) == 10 && static_cast<int32_t>(Key::Num0) == 36 &&
              static_cast<int32_t>(Key::F1) == 46 && static_cast<int32_t>(Key::Count) == 58);
template <>
const EnumInfo& EnumInfoOf<Key>() {
    static const EnumInfo info = [] {
        EnumInfo e;
        e.name = "Key";
        const char* named[] = {"None", "Escape", "Left",  "Right",     "Up",
                               "Down", "Space",  "Enter", "Backspace", "Tab"};
        // Values count up across the loops: the ten names take 0 to 9, letters 10 to 35, digits 36
        // to 45 and F1 to F12 46 to 57. A new Key has to go into the enum and this sequence at the
        // same place.
        int32_t v = 0;
        for (const char* n : named) e.values.push_back({n, v++});
        for (char c = 'A'; c <= 'Z'; ++c) e.values.push_back({std::string(1, c), v++});
        for (int d = 0; d <= 9; ++d) e.values.push_back({"Num" + std::to_string(d), v++});
        for (int f = 1; f <= 12; ++f) e.values.push_back({"F" + std::to_string(f), v++});
        return e;
    }();
    return info;
}

namespace {
constexpr size_t kKeys = static_cast<size_t>(Key::Count);
// Holds two sets: the queued fields collect events as they arrive, their counterparts are what the
// getters report. BeginFrame carries one over to the other, so an event injected in mid-frame does
// not change the answers of that frame. Cursor settings and the driver are not queued.
struct State final : ServiceState<State> {
    static constexpr const char* kName = "Input";
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kKeys> queuedDown{}, queuedUp{}, queuedHeld{};
    bool queuedKeyTouched[kKeys] = {};
    Vec2 pointer, queuedPointer;
    bool pointerHeld = false, pointerPressed = false, pointerReleased = false;
    bool queuedPointerHeld = false, queuedPressed = false, queuedReleased = false;
    Vec2 mouseDelta, queuedMouseDelta;
    std::vector<TouchPoint> touches, queuedTouches;
    CursorLockMode lock = CursorLockMode::None;
    bool cursorVisible = true;
    Input::PointerDriver driver;
};
State& S() {
    return State::Current();
}
Input::PointerDriver& Driver() {
    return S().driver;
}
size_t Index(Key k) {
    size_t i = static_cast<size_t>(k);
    // An out-of-range key falls to slot 0, Key::None, which InjectKey refuses to set, so it reads
    // as not pressed.
    return i < kKeys ? i : 0;
}
}  // namespace

std::unique_ptr<Service> Input::MakeService() {
    return std::make_unique<State>();
}

bool Input::GetKeyDown(Key k) {
    return S().down[Index(k)];
}
bool Input::GetKeyUp(Key k) {
    return S().up[Index(k)];
}
bool Input::GetKey(Key k) {
    return S().held[Index(k)];
}
Vec2 Input::PointerPosition() {
    return S().pointer;
}
bool Input::PointerHeld() {
    return S().pointerHeld;
}
bool Input::PointerPressed() {
    return S().pointerPressed;
}
bool Input::PointerReleased() {
    return S().pointerReleased;
}
Vec2 Input::MouseDelta() {
    return S().mouseDelta;
}
float Input::GetAxisRaw(std::string_view axis) {
    State& g = S();
    // A tenth of a pixel per unit keeps look sensitivities near 1 at common mouse speeds.
    constexpr float kAxisPerPixel = 0.1f;
    if (axis == "Mouse X") return g.mouseDelta.x * kAxisPerPixel;
    // The sign is turned: a y delta of -20 pixels gives 2.
    if (axis == "Mouse Y") return -g.mouseDelta.y * kAxisPerPixel;
    return 0;
}
const std::vector<TouchPoint>& Input::Touches() {
    return S().touches;
}
CursorLockMode Input::CursorLock() {
    return S().lock;
}
void Input::SetCursorLock(CursorLockMode mode) {
    S().lock = mode;
}
bool Input::CursorVisible() {
    return S().cursorVisible;
}
void Input::SetCursorVisible(bool visible) {
    S().cursorVisible = visible;
}

void Input::InjectKey(Key k, bool down) {
    State& g = S();
    size_t i = Index(k);
    if (i == 0) return;
    if (down) {
        // A repeated down while the key is held is not a new press. queuedHeld outlives
        // BeginFrame, so this holds across frames as well.
        if (!g.queuedHeld[i]) g.queuedDown[i] = true;
    } else {
        g.queuedUp[i] = true;
    }
    g.queuedHeld[i] = down;
    g.queuedKeyTouched[i] = true;
}

void Input::InjectPointer(Vec2 pos, bool down) {
    State& g = S();
    g.queuedPointer = pos;
    // Press and release are found by comparing with the last queued state, so repeating the same
    // state queues neither. A click that begins and ends between two frames leaves both flags set
    // and the pointer not held.
    if (down && !g.queuedPointerHeld) g.queuedPressed = true;
    if (!down && g.queuedPointerHeld) g.queuedReleased = true;
    g.queuedPointerHeld = down;
}

void Input::InjectPointerMove(Vec2 pos) {
    S().queuedPointer = pos;
}

void Input::InjectMouseDelta(Vec2 d) {
    State& g = S();
    // Summed, because several moves can arrive within one frame: (3, 0) and (2, 1) give (5, 1).
    g.queuedMouseDelta = g.queuedMouseDelta + d;
}

void Input::InjectTouch(const TouchPoint& t) {
    S().queuedTouches.push_back(t);
}

void Input::SetPointerDriver(PointerDriver driver) {
    Driver() = std::move(driver);
}

bool Input::HasPointerDriver() {
    return static_cast<bool>(Driver());
}

void Input::DrivePointer(Vec2 pos, bool down) {
    // An attached driver replaces the direct path: the event reaches the queue only if the driver
    // injects it.
    if (Driver()) {
        Driver()(pos, down);
    } else {
        InjectPointer(pos, down);
    }
}

// Presses, releases, mouse movement and touches last for one frame, so a second call in the same
// frame would lose them. Held keys and the pointer's position stay until another event changes
// them.
void Input::BeginFrame() {
    State& g = S();
    for (size_t i = 0; i < kKeys; ++i) {
        g.down[i] = g.queuedDown[i];
        g.up[i] = g.queuedUp[i];
        if (g.queuedKeyTouched[i]) g.held[i] = g.queuedHeld[i];
        g.queuedDown[i] = g.queuedUp[i] = false;
        g.queuedKeyTouched[i] = false;
    }
    g.pointer = g.queuedPointer;
    g.pointerPressed = g.queuedPressed;
    g.pointerReleased = g.queuedReleased;
    g.pointerHeld = g.queuedPointerHeld;
    g.queuedPressed = g.queuedReleased = false;
    g.mouseDelta = g.queuedMouseDelta;
    g.queuedMouseDelta = {};
    // Swapping reuses both vectors' storage; the clear then drops the previous frame's touches,
    // which the swap put into the queue. A touch has to be injected again for each frame to stay
    // listed.
    g.touches.swap(g.queuedTouches);
    g.queuedTouches.clear();
}

}  // namespace openhouse
