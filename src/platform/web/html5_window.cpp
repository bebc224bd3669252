// The browser's window: the page's canvas with a WebGL 2 context, its events through
// emscripten's HTML5 API, under the shared frame loop. The browser calls the frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/web/web_audio.h"
#include "platform/web/web_keys.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_loop.h"
#include "platform/window/window_run.h"

namespace openhouse {
namespace {

constexpr const char* kCanvas = "#canvas";

class Html5Window final : public WindowBackend {
public:
    ~Html5Window() override {
        if (listening_) emscripten_html5_remove_all_event_listeners();
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    // The 3D pass antialiases into a target of the renderer's own and the UI is flat, so the
    // canvas asks for neither depth nor multisampling; it is opaque.
    bool Open(const LoopOptions&, std::string* error) override {
        EmscriptenWebGLContextAttributes want;
        emscripten_webgl_init_context_attributes(&want);
        want.majorVersion = 2;
        want.minorVersion = 0;
        want.alpha = false;
        want.depth = false;
        want.stencil = false;
        want.antialias = false;
        context_ = emscripten_webgl_create_context(kCanvas, &want);
        if (context_ <= 0) {
            *error = "this browser offers no WebGL 2";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        FitCanvas();
        Listen();
        audio_.Listen();
        return true;
    }
    // The browser runs the frames at the display's rate.
    bool Vsync() const override { return true; }
    void Show() override {}

    WindowSize Measure() override {
        WindowSize size;
        emscripten_get_canvas_element_size(kCanvas, &size.drawW, &size.drawH);
        if (cssW_ > 0 && cssH_ > 0) {
            size.scale.x = static_cast<float>(size.drawW / cssW_);
            size.scale.y = static_cast<float>(size.drawH / cssH_);
        }
        // The insets change with a turn (which resizes) and, rarely, without one (a bar that
        // comes and goes): read again now and then.
        if (++measuresSinceInsets_ >= kInsetsEvery) ReadInsets();
        size.insets = {insetsCss_[0] * size.scale.y, insetsCss_[1] * size.scale.x,
                       insetsCss_[2] * size.scale.y, insetsCss_[3] * size.scale.x};
        return size;
    }

    bool Poll(WindowEvent& e) override {
        if (queue_.empty()) return false;
        e = queue_.front();
        queue_.pop_front();
        return true;
    }
    void Push(const WindowEvent& e) override { queue_.push_back(e); }
    // What the frame drew shows when it hands back to the browser.
    void Present() override {}
    uint64_t Ticks() override { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }
    double TicksPerSecond() override { return 1e6; }
    void Wait(double) override {}
    void WaitForEvent(double) override {}

    // A page can lock the pointer (after a click) but cannot keep it inside the canvas.
    void SetCursorLock(CursorLockMode mode) override {
        if (mode == CursorLockMode::Locked)
            emscripten_request_pointerlock(kCanvas, EM_TRUE);
        else
            emscripten_exit_pointerlock();
    }
    void SetCursorVisible(bool visible) override {
        EM_ASM({ Module["canvas"].style.cursor = $0 ? "" : "none"; }, visible ? 1 : 0);
    }
    AudioOutput& AudioOut() override { return audio_; }

    // Extensions do not outlive a lost context. emscripten enabled every one the browser offers
    // when it made the context (its own calls keep some of their objects), so they all are
    // enabled again.
    void EnableExtensions() {
        char* all = emscripten_webgl_get_supported_extensions();
        if (!all) return;
        for (char* name = std::strtok(all, " "); name; name = std::strtok(nullptr, " "))
            if (!std::strstr(name, "lose_context") && !std::strstr(name, "debug"))
                emscripten_webgl_enable_extension(context_, name);
        std::free(all);
    }

private:
    // The canvas's backing store follows its CSS size times the page's pixel ratio (capped by
    // the page, see pre.js), on load, resize and rotation.
    void FitCanvas() {
        emscripten_get_element_css_size(kCanvas, &cssW_, &cssH_);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int w = std::max(1, static_cast<int>(std::lround(cssW_ * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(cssH_ * ratio)));
        emscripten_set_canvas_element_size(kCanvas, w, h);
        ReadInsets();
    }

    // The page's env(safe-area-inset-*), in CSS pixels: top, right, bottom, left.
    void ReadInsets() {
        measuresSinceInsets_ = 0;
        EM_ASM(
            {
                const v = Module["openHouseInsets"] ? Module["openHouseInsets"]() : null;
                for (let i = 0; i < 4; i++) HEAPF32[($0 >> 2) + i] = v ? Number(v[i]) || 0 : 0;
            },
            insetsCss_);
    }

    void Listen() {
        listening_ = true;
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnResize);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnFocus);
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* m, void* self) {
        WindowEvent e;
        e.x = static_cast<float>(m->targetX), e.y = static_cast<float>(m->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            e.kind = WindowEvent::Kind::Motion;
            e.dx = static_cast<float>(m->movementX), e.dy = static_cast<float>(m->movementY);
            static_cast<Html5Window*>(self)->Push(e);
            return EM_FALSE;
        }
        if (m->button != 0) return EM_FALSE;  // the left button only
        e.kind = WindowEvent::Kind::Button;
        e.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        static_cast<Html5Window*>(self)->Push(e);
        return EM_TRUE;
    }

    // Handled here, so the browser neither scrolls nor sends mouse copies of the touches
    // (they would press twice).
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* t, void* self) {
        auto* w = static_cast<Html5Window*>(self);
        const TouchPoint::Phase phase =
            type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPoint::Phase::Began
            : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPoint::Phase::Moved
                                                 : TouchPoint::Phase::Ended;
        for (int i = 0; i < t->numTouches; ++i) {
            const EmscriptenTouchPoint& p = t->touches[i];
            if (!p.isChanged) continue;
            WindowEvent e;
            e.kind = WindowEvent::Kind::Touch;
            e.touchId = p.identifier;
            e.phase = phase;
            e.x = w->cssW_ > 0 ? static_cast<float>(static_cast<double>(p.targetX) / w->cssW_) : 0;
            e.y = w->cssH_ > 0 ? static_cast<float>(static_cast<double>(p.targetY) / w->cssH_) : 0;
            w->Push(e);
        }
        return EM_TRUE;
    }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* k, void* self) {
        const Key key = KeyFromWebKey(k->key);
        if (key == Key::None) return EM_FALSE;
        if (!k->repeat) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Key;
            e.key = key;
            e.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
            static_cast<Html5Window*>(self)->Push(e);
        }
        // The page keeps its own keys (reload, developer tools); these would move focus or
        // go back a page.
        return key == Key::Tab || key == Key::Backspace || key == Key::Space || key == Key::Up ||
               key == Key::Down || key == Key::Left || key == Key::Right;
    }

    static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* self) {
        auto* w = static_cast<Html5Window*>(self);
        w->FitCanvas();
        WindowEvent e;
        e.kind = WindowEvent::Kind::Resized;
        w->Push(e);
        return EM_FALSE;
    }

    static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
        WindowEvent e;
        e.kind = type == EMSCRIPTEN_EVENT_BLUR ? WindowEvent::Kind::FocusLost
                                               : WindowEvent::Kind::FocusGained;
        static_cast<Html5Window*>(self)->Push(e);
        return EM_FALSE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool listening_ = false;
    double cssW_ = 0, cssH_ = 0;
    static constexpr int kInsetsEvery = 30;  // frames between readings without a resize
    int measuresSinceInsets_ = 0;
    float insetsCss_[4] = {0, 0, 0, 0};
    std::deque<WindowEvent> queue_;
    WebAudioOutput audio_;
};

struct BrowserRun {
    Html5Window window;
    WindowRun run;
    std::string* error;
    bool opened = false;
    BrowserRun(FrameHost& host, const LoopOptions& opt, std::string* e)
        : run(window, host, opt, e), error(e) {}

    // A phone drops the context when its GPU process restarts or a tab in the background is
    // reclaimed. Declining the default (EM_TRUE: preventDefault) is what lets the browser hand
    // it back; the game plays on meanwhile, undrawn, and loses nothing.
    void ListenForContextLoss() {
        emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, &OnContextLost);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, &OnContextRestored);
    }
    static EM_BOOL OnContextLost(int, const void*, void* self) {
        std::fputs(
            "openhouse: the drawing context was lost; drawing again once the browser gives it "
            "back\n",
            stderr);
        static_cast<BrowserRun*>(self)->run.ContextLost();
        return EM_TRUE;
    }
    static EM_BOOL OnContextRestored(int, const void*, void* self) {
        auto* b = static_cast<BrowserRun*>(self);
        b->window.EnableExtensions();
        if (b->run.ContextRestored())
            std::fputs("openhouse: the drawing context is back\n", stderr);
        return EM_TRUE;
    }
};

void End(int status) {
    emscripten_cancel_main_loop();
    // The page shows that the game has ended (a finished --levels run, for instance).
    EM_ASM(
        {
            if (Module["openHouseEnded"]) Module["openHouseEnded"]($0);
        },
        status);
}

void BrowserFrame(void* arg) {
    auto* b = static_cast<BrowserRun*>(arg);
    // The window opens in the browser's first frame, a task of its own: making the WebGL
    // context can take the browser a tenth of a second, which main() then does not add to.
    if (!b->opened) {
        b->opened = true;
        if (b->run.Open() != 0) {
            // As when main() stops before its frames: the page says why.
            std::fprintf(stderr, "openhouse: %s\n", b->error->c_str());
            emscripten_cancel_main_loop();
            EM_ASM({
                if (Module["openHouseStoppedBeforeStart"]) Module["openHouseStoppedBeforeStart"]();
            });
            return;
        }
        b->ListenForContextLoss();
        return;
    }
    const bool first = b->run.BeforeFirstFrame();
    const bool more = b->run.Frame();
    // The page's loading indicator stays until the game has drawn something of its own.
    if (first)
        EM_ASM({
            if (Module["openHouseFirstFrame"]) Module["openHouseFirstFrame"]();
        });
    if (!more) End(b->run.Status());
}

}  // namespace

// The page has its canvas; whether it draws is known when the context is asked for.
bool WindowedAvailable(std::string*) {
    return true;
}

int RunWindowed(FrameHost& host, const LoopOptions& opt, std::string* error) {
    // The browser calls the frames; this call never returns, and the run lives on with the
    // page (main's locals too: the browser's loop takes over without unwinding them). A window
    // that cannot open ends the loop with its status, its reason on stderr as main says it.
    auto* b = new BrowserRun(host, opt, error);
    EM_ASM({
        if (Module["openHouseLooping"]) Module["openHouseLooping"]();
    });
    emscripten_set_main_loop_arg(BrowserFrame, b, 0, 1);
    return 0;
}

}  // namespace openhouse
