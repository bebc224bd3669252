// The window loop draws on demand (Xvfb in CI): a still screen is kept, frame after frame,
// while the game's frames run on; a key press or a change to the frame draws again at once.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/window/window_loop.h"

namespace openhouse {
namespace {

// One full-window panel whose colour the script may change; notes for every frame whether
// the loop drew it, and how much time it was stepped.
class PanelHost : public FrameHost {
public:
    std::function<void(int64_t frame)> script;
    Color panel{0.2f, 0.4f, 0.8f, 1};
    const DrawTally* tally = nullptr;
    std::vector<bool> drawn;  // per frame
    std::vector<bool> asked;  // per frame: input or the window asked for a draw
    double steppedSeconds = 0;

    void BeforeInput() override {
        if (script) script(frames_);
    }
    void Step(float dt) override {
        steppedSeconds += dt;
        ++frames_;
    }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override {
        f.items.clear();
        f.ui.scale = px.y / 1920.0f;
        f.ui.canvasSize = {px.x / f.ui.scale, 1920};
        UIDrawCmd cmd;
        cmd.rect = {0, 0, f.ui.canvasSize.x, 1920};
        cmd.color = panel;
        f.ui.cmds = {cmd};
    }
    // The tally is brought up to date before the end of the frame.
    void EndOfFrame() override {
        drawn.push_back(tally->drawn > drawnBefore_);
        asked.push_back(tally->asked > askedBefore_);
        drawnBefore_ = tally->drawn;
        askedBefore_ = tally->asked;
    }
    bool WantsQuit() const override { return false; }
    int64_t FrameCount() const override { return frames_; }

private:
    int64_t frames_ = 0;
    int64_t drawnBefore_ = 0;
    int64_t askedBefore_ = 0;
};

void PushKey(SDL_Keycode key, Uint32 type) {
    SDL_Event e{};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// What the window system sends when another window no longer covers this one.
void PushExposed() {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
}

class WindowOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // nothing to hear here
    }
    DrawTally Run(PanelHost& host, int64_t frames, bool fixedStep) {
        DrawTally tally;
        host.tally = &tally;
        LoopOptions opt;
        opt.windowWidth = 270;
        opt.windowHeight = 480;
        opt.maxFrames = frames;
        opt.fixedStep = fixedStep;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        opt.tally = &tally;
        std::string error;
        EXPECT_EQ(RunWindowed(host, opt, &error), 0) << error;
        EXPECT_EQ(host.drawn.size(), static_cast<size_t>(frames));
        return tally;
    }
    Engine engine_{EngineOptions{}};  // the services a window loop feeds
};

TEST_F(WindowOnDemand, KeepsAStillScreenAndDrawsForAKeyAndForAChange) {
    PanelHost host;
    host.script = [&host](int64_t frame) {
        if (frame == 60) PushKey(SDLK_SPACE, SDL_KEYDOWN), PushKey(SDLK_SPACE, SDL_KEYUP);
        if (frame == 75) PushExposed();
        if (frame == 90) host.panel = Color{0.9f, 0.3f, 0.1f, 1};
    };
    const DrawTally tally = Run(host, 120, true);
    ASSERT_EQ(host.drawn.size(), 120u);
    EXPECT_TRUE(host.drawn[0]);
    // The window's own first events have long been handled by frame 30. The display is shared
    // with other windows, which may cover this one (it must then be drawn again) or move the
    // real pointer over it: such frames draw, and say so.
    for (int f = 30; f < 120; ++f)
        EXPECT_EQ(host.drawn[f], f == 60 || f == 90 || host.asked[f]) << "frame " << f;
    EXPECT_TRUE(host.asked[60]) << "the key press asked for the draw";
    EXPECT_TRUE(host.drawn[75]) << "a window uncovered draws its picture again";
    EXPECT_EQ(tally.drawn + tally.kept, 120);
    // How many frames are kept depends on what else the display does; the tally counts the
    // loop's own decisions, frame by frame.
    EXPECT_EQ(tally.kept, std::count(host.drawn.begin(), host.drawn.end(), false));
    EXPECT_EQ(tally.asked, std::count(host.asked.begin(), host.asked.end(), true));
    EXPECT_NEAR(host.steppedSeconds, 2.0, 1e-3) << "the game's time ran on through kept frames";
}

// In real time a kept frame waits for input (or about a frame) rather than spinning, and the
// game is still stepped by the time that passed.
TEST_F(WindowOnDemand, RealTimeFramesKeepTheStillScreenAndStillStep) {
    PanelHost host;
    const DrawTally tally = Run(host, 20, false);
    // Nothing changes after the first frame: every later one is drawn only when something
    // asked for it, however many that is on a shared display.
    for (int f = 1; f < 20; ++f) EXPECT_EQ(host.drawn[f], host.asked[f]) << "frame " << f;
    EXPECT_EQ(tally.kept, std::count(host.drawn.begin(), host.drawn.end(), false));
    EXPECT_GT(host.steppedSeconds, 0.0);
}

}  // namespace
}  // namespace openhouse
