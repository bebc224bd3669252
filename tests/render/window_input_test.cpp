// The window loop's input path in a real window (Xvfb in CI): a driven pointer arrives as the
// window's own mouse events, and a press with the developer overlay open picks.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/input.h"
#include "platform/window/window_loop.h"

namespace openhouse {
namespace {

// Runs `script(frame)` before each frame's input and notes what the game would have seen.
class ScriptedHost : public FrameHost {
public:
    // Runs ahead of the frame's input, so what it drives or pushes in frame n is expected in
    // seen[n].
    std::function<void(int64_t frame)> script;
    struct Seen {
        bool pressed, released, held;
        Vec2 position;
    };
    std::vector<Seen> seen;
    // Filled by DebugPick, one entry per call, in order.
    std::vector<Vec2> picks;
    bool driverInstalled = false;

    void BeforeInput() override {
        // Latched, because the driver is there only while the loop runs: by the time Run returns
        // it is gone, and the test could no longer see that it had been installed.
        driverInstalled = driverInstalled || Input::HasPointerDriver();
        if (script) script(frames_);
    }
    void Step(float) override {
        // Pressed and released are true for the frame of the change, while held lasts as long as
        // the button is down.
        seen.push_back({Input::PointerPressed(), Input::PointerReleased(), Input::PointerHeld(),
                        Input::PointerPosition()});
        ++frames_;
    }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override {
        f.items.clear();
        f.ui.cmds.clear();
        f.ui.scale = px.y / 1920.0f;
    }
    void EndOfFrame() override {}
    bool WantsQuit() const override { return false; }
    int64_t FrameCount() const override { return frames_; }
    void DebugPick(Vec2 at) override { picks.push_back(at); }

private:
    int64_t frames_ = 0;
};

// Type and state are set together so that they agree, as they do in SDL's own key events.
void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
    }
    void Run(ScriptedHost& host, int frames) {
        LoopOptions opt;
        opt.windowWidth = 270;
        opt.windowHeight = 480;
        opt.maxFrames = frames;
        opt.fixedStep = true;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        std::string error;
        ASSERT_EQ(RunWindowed(host, opt, &error), 0) << error;
        ASSERT_EQ(host.seen.size(), static_cast<size_t>(frames));
    }
    Engine engine_{EngineOptions{}};  // the services a window loop feeds
};

TEST_F(WindowInput, DrivenPointerArrivesThroughTheWindowsMouseEvents) {
    ScriptedHost host;
    host.script = [](int64_t frame) {
        if (frame == 1) Input::DrivePointer({100, 200}, true);
        if (frame == 2) Input::DrivePointer({100, 200}, false);
        if (frame == 3) Input::DrivePointer({40, 300}, false);  // a move with the button up
    };
    Run(host, 5);
    EXPECT_TRUE(host.driverInstalled);
    EXPECT_FALSE(Input::HasPointerDriver()) << "the loop removes its driver when it returns";
    const auto& s = host.seen;
    EXPECT_FALSE(s[0].pressed);
    EXPECT_TRUE(s[1].pressed && s[1].held);
    EXPECT_NEAR(s[1].position.x, 100, 1);
    EXPECT_NEAR(s[1].position.y, 200, 1);
    EXPECT_TRUE(s[2].released && !s[2].held);
    EXPECT_FALSE(s[3].pressed || s[3].released);
    EXPECT_NEAR(s[3].position.x, 40, 1);
    EXPECT_NEAR(s[3].position.y, 300, 1);
    EXPECT_TRUE(host.picks.empty()) << "no overlay, no picking";

    // Without a window the same call is plain injection.
    Input::DrivePointer({7, 9}, true);
    Input::BeginFrame();
    EXPECT_TRUE(Input::PointerPressed());
    EXPECT_NEAR(Input::PointerPosition().x, 7, 1e-4);
}

// A real pointer's motion and clicks (another window on a shared display moving it, say) do
// not reach the game between the bot's own once the bot drives.
TEST_F(WindowInput, TheRealPointerIsIgnoredWhileTheBotDrives) {
    ScriptedHost host;
    host.script = [](int64_t frame) {
        // The bot takes over a frame before the foreign events arrive, with its button up, so any
        // press seen later can't be its own.
        if (frame == 1) Input::DrivePointer({100, 200}, false);
        if (frame == 2) {
            // Pushed straight into SDL's queue, not through DrivePointer, to stand for the real
            // mouse. Its position (5, 5) is far from the bot's (100, 200), so a leak would show.
            SDL_Event m{};
            m.motion.type = SDL_MOUSEMOTION;
            m.motion.x = 5, m.motion.y = 5;
            SDL_PushEvent(&m);
            SDL_Event b{};
            b.button.type = SDL_MOUSEBUTTONDOWN;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = SDL_PRESSED;
            b.button.x = 5, b.button.y = 5;
            SDL_PushEvent(&b);
        }
    };
    Run(host, 4);
    const auto& s = host.seen;
    EXPECT_NEAR(s[2].position.x, 100, 1);
    EXPECT_NEAR(s[2].position.y, 200, 1);
    // Neither the press itself nor a button left held may come through.
    EXPECT_FALSE(s[2].pressed || s[2].held);
}

TEST_F(WindowInput, PressWithTheOverlayOpenPicksWhereItWent) {
    ScriptedHost host;
    host.script = [](int64_t frame) {
        // Down and up in one frame make a full key stroke; the overlay flips once for it, and the
        // same stroke in frame 4 flips it back.
        if (frame == 1) PushKey(SDLK_F1, true), PushKey(SDLK_F1, false);
        if (frame == 2) Input::DrivePointer({120, 60}, true);
        if (frame == 3) Input::DrivePointer({120, 60}, false);
        if (frame == 4) PushKey(SDLK_F1, true), PushKey(SDLK_F1, false);  // closed again
        // A press with the overlay closed again. It must add no pick, which is why the count below
        // is one and not two.
        if (frame == 5) Input::DrivePointer({30, 30}, true);
    };
    Run(host, 7);
    // Also shows that the release in frame 3 picks nothing. ASSERT, because the next lines index
    // the first pick.
    ASSERT_EQ(host.picks.size(), 1u);
    EXPECT_NEAR(host.picks[0].x, 120, 1);
    EXPECT_NEAR(host.picks[0].y, 60, 1);
    EXPECT_TRUE(host.seen[2].pressed) << "the press still reaches the game";
}

}  // namespace
}  // namespace openhouse
