// The cursor lock, the mouse axes and the overlay flag through a real window (Xvfb in CI).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_loop.h"
#include "platform/services/debug_view.h"
#include "platform/services/input.h"

namespace openhouse {
namespace {

// Asks for a cursor lock per frame and notes what the window did with the last one.
class CursorHost : public FrameHost {
public:
    // Entry n is asked for in frame n's Step; past the end Step asks for nothing new.
    std::vector<CursorLockMode> wanted;  // by frame
    // Called with the number of steps already finished, so events pushed for frame 1 show up in
    // seen[1].
    std::function<void(int64_t frame)> beforeInput;
    struct Seen {
        bool relative, grabbed, overlay;
        float mouseX, mouseY;
    };
    std::vector<Seen> seen;

    void BeforeInput() override {
        if (beforeInput) beforeInput(frames_);
    }
    void Step(float) override {
        // The host is never handed the window, so it takes the one whose GL context is current,
        // and guards against null before reading the grab.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        // Noted before this frame's wish is set, so seen[n] shows the effect of wanted[n - 1].
        seen.push_back({SDL_GetRelativeMouseMode() == SDL_TRUE,
                        window && SDL_GetWindowGrab(window) == SDL_TRUE, DebugView::OverlayOpen(),
                        Input::GetAxisRaw("Mouse X"), Input::GetAxisRaw("Mouse Y")});
        if (static_cast<size_t>(frames_) < wanted.size()) Input::SetCursorLock(wanted[frames_]);
        // Counted up last, so BeforeInput and Step of one frame use the same number.
        ++frames_;
    }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override {
        f.items.clear();
        f.ui.cmds.clear();
        // The UI is laid out 1920 units high: a drawable height of 480 pixels gives a scale of
        // 0.25.
        f.ui.scale = px.y / 1920.0f;
    }
    void EndOfFrame() override {}
    bool WantsQuit() const override { return false; }
    int64_t FrameCount() const override { return frames_; }

private:
    int64_t frames_ = 0;
};

class WindowCursor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
        // Input and the overlay flag are static state that outlives a test, so both are cleared
        // before and after each one. GoogleTest calls TearDown even when SetUp skips.
        Input::Reset();
        DebugView::SetOverlayOpen(false);
    }
    void TearDown() override {
        Input::Reset();
        DebugView::SetOverlayOpen(false);
    }
    // Returns void because ASSERT_* leaves the enclosing function with a plain return.
    void Run(CursorHost& host, int frames) {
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
};

TEST_F(WindowCursor, LockedIsRelativeMouseModeConfinedIsAGrabAndNoneFreesIt) {
    CursorHost host;
    host.wanted = {CursorLockMode::Locked, CursorLockMode::Locked, CursorLockMode::Confined,
                   CursorLockMode::None};
    // Four wishes, for frames 0 to 3, need a fifth frame to show the effect of the last.
    Run(host, 5);
    // Each frame sees what the window made of the previous frame's wish.
    EXPECT_FALSE(host.seen[0].relative);
    EXPECT_TRUE(host.seen[1].relative);
    EXPECT_FALSE(host.seen[1].grabbed);
    // Asking for Locked a second time must keep the mode on, not toggle it.
    EXPECT_TRUE(host.seen[2].relative);
    EXPECT_FALSE(host.seen[3].relative);
    // Confined is told apart from Locked by the pair of flags: grabbed without relative here,
    // relative without grabbed in frame 1.
    EXPECT_TRUE(host.seen[3].grabbed);
    EXPECT_FALSE(host.seen[4].relative);
    EXPECT_FALSE(host.seen[4].grabbed);
}

TEST_F(WindowCursor, MouseMotionReadsAsTheRawAxesAndF1OpensTheOverlay) {
    CursorHost host;
    host.beforeInput = [](int64_t frame) {
        if (frame == 1) {
            SDL_Event m{};
            m.motion.type = SDL_MOUSEMOTION;
            m.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            m.motion.x = 100, m.motion.y = 100;
            // SDL's y grows downwards, so -20 is a move up, which the game's axis must report as
            // positive.
            m.motion.xrel = 30, m.motion.yrel = -20;  // right and up
            SDL_PushEvent(&m);
            SDL_Event k{};
            k.key.type = SDL_KEYDOWN;
            k.key.state = SDL_PRESSED;
            k.key.keysym.sym = SDLK_F1;
            SDL_PushEvent(&k);
        }
    };
    Run(host, 3);
    EXPECT_FALSE(host.seen[0].overlay);
    // The window's pixels may be scaled to drawable pixels; the signs and the ratio hold.
    EXPECT_GT(host.seen[1].mouseX, 0);
    EXPECT_GT(host.seen[1].mouseY, 0) << "moving up reads positive";
    // 30 / 20 = 1.5. A scale applied to both axes alike cancels out, so this holds at any pixel
    // density.
    EXPECT_NEAR(host.seen[1].mouseX / host.seen[1].mouseY, 1.5f, 0.01f);
    EXPECT_TRUE(host.seen[1].overlay);
    // No motion is pushed for frame 2, so the axis must fall back to exactly zero.
    EXPECT_EQ(host.seen[2].mouseX, 0) << "raw: nothing carries over";
}

}  // namespace
}  // namespace openhouse
