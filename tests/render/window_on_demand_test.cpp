// The window loop draws on demand (Xvfb in CI): a still screen is kept, frame after frame,
// while the game's frames run on; a key press or a change to the frame draws again at once,
// and the saved picture is still right after the kept frames.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_loop.h"
#include "support/engine_fixture.h"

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
        drawnBefore_ = tally->drawn;
    }
    bool WantsQuit() const override { return false; }
    int64_t FrameCount() const override { return frames_; }

private:
    int64_t frames_ = 0;
    int64_t drawnBefore_ = 0;
};

void PushKey(SDL_Keycode key, Uint32 type) {
    SDL_Event e{};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

class WindowOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // nothing to hear here
        dir = testing::MakeTempDir("ondemand");
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    DrawTally Run(PanelHost& host, int64_t frames, bool fixedStep, bool shoot) {
        DrawTally tally;
        host.tally = &tally;
        LoopOptions opt;
        opt.windowWidth = 270;
        opt.windowHeight = 480;
        opt.maxFrames = frames;
        opt.fixedStep = fixedStep;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        if (shoot) opt.screenshotPath = dir + "/kept.png";
        opt.tally = &tally;
        std::string error;
        EXPECT_EQ(RunWindowed(host, opt, &error), 0) << error;
        EXPECT_EQ(host.drawn.size(), static_cast<size_t>(frames));
        return tally;
    }
    std::string dir;
};

TEST_F(WindowOnDemand, KeepsAStillScreenAndDrawsForAKeyAChangeAndTheSavedFrame) {
    PanelHost host;
    host.script = [&host](int64_t frame) {
        if (frame == 60) PushKey(SDLK_SPACE, SDL_KEYDOWN), PushKey(SDLK_SPACE, SDL_KEYUP);
        if (frame == 90) host.panel = Color{0.9f, 0.3f, 0.1f, 1};
    };
    const DrawTally tally = Run(host, 120, true, true);
    ASSERT_EQ(host.drawn.size(), 120u);
    EXPECT_TRUE(host.drawn[0]);
    // The window's own first events have long been handled by frame 30.
    for (int f = 30; f < 119; ++f) EXPECT_EQ(host.drawn[f], f == 60 || f == 90) << "frame " << f;
    EXPECT_TRUE(host.drawn[119]) << "the saved frame";
    EXPECT_EQ(tally.drawn + tally.kept, 120);
    EXPECT_GE(tally.kept, 85);
    EXPECT_NEAR(host.steppedSeconds, 2.0, 1e-3) << "the game's time ran on through kept frames";

    // The saved picture is the changed panel: nothing was lost by keeping frames.
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px(
        stbi_load((dir + "/kept.png").c_str(), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_TRUE(px);
    const unsigned char* mid = px.get() + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_NEAR(mid[0], 230, 6);
    EXPECT_NEAR(mid[1], 77, 6);
    EXPECT_NEAR(mid[2], 26, 6);
}

// In real time a kept frame waits for input (or about a frame) rather than spinning, and the
// game is still stepped by the time that passed.
TEST_F(WindowOnDemand, RealTimeFramesKeepTheStillScreenAndStillStep) {
    PanelHost host;
    const DrawTally tally = Run(host, 20, false, false);
    EXPECT_GE(tally.kept, 10);
    EXPECT_GT(host.steppedSeconds, 0.0);
}

}  // namespace
}  // namespace openhouse
