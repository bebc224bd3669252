// The window loop through a lost GL context (as a browser loses WebGL's): frames run on
// undrawn while it is gone, and the first frame once it is back draws the same picture again,
// though nothing in it changed, with a renderer built afresh.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window_backend.h"
#include "platform/window/window_run.h"
#include "render/gl_context.h"
#include "render/harness_scene.h"

namespace openhouse {
namespace {

class SilentOutput final : public AudioOutput {
public:
    bool Open(std::string* error) override {
        if (error) *error = "no sound in this test";
        return false;
    }
    void SetPaused(bool) override {}
};

// A window that is only a GL context: no events of its own, a clock that moves 1/60 s a call.
class ContextWindow final : public WindowBackend {
public:
    ContextWindow(int w, int h) : w_(w), h_(h) {}
    bool Open(const LoopOptions&, std::string* error) override {
        gl_ = std::make_unique<GlContext>(w_, h_);
        if (gl_->ok()) return true;
        *error = gl_->why();
        return false;
    }
    bool Vsync() const override { return true; }
    void Show() override {}
    WindowSize Measure() override { return {w_, h_, {}, {}}; }
    bool Poll(WindowEvent& e) override {
        if (queue_.empty()) return false;
        e = queue_.front();
        queue_.pop_front();
        return true;
    }
    void Push(const WindowEvent& e) override { queue_.push_back(e); }
    void Present() override {}
    uint64_t Ticks() override { return ticks_ += 16667; }
    double TicksPerSecond() override { return 1e6; }
    void Wait(double) override {}
    void WaitForEvent(double) override {}
    void SetCursorLock(CursorLockMode) override {}
    void SetCursorVisible(bool) override {}
    AudioOutput& AudioOut() override { return audio_; }

private:
    int w_, h_;
    std::unique_ptr<GlContext> gl_;
    std::deque<WindowEvent> queue_;
    uint64_t ticks_ = 0;
    SilentOutput audio_;
};

TEST(WindowContextLoss, FramesRunUndrawnUntilItIsBackAndThenDrawTheSamePicture) {
    const int w = 270, h = 480;
    ContextWindow window(w, h);
    harness::HarnessHost host;
    DrawTally tally;
    LoopOptions options;
    options.dataDir = OPENHOUSE_SOURCE_DIR "/data";
    options.tally = &tally;
    std::string error;
    WindowRun run(window, host, options, &error);
    if (run.Open() != 0) GTEST_SKIP() << error;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run.Frame());
    ASSERT_EQ(tally.drawn, 1) << "a still picture is drawn once";
    const std::vector<unsigned char> before = ReadBackBuffer(w, h);

    run.ContextLost();
    const int64_t frames = host.FrameCount();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run.Frame());
    EXPECT_EQ(host.FrameCount(), frames + 3) << "the game plays on";
    EXPECT_EQ(tally.drawn, 1) << "nothing is drawn without a context";

    // What a context that comes back holds: nothing of the old picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(run.ContextRestored());
    ASSERT_TRUE(run.Frame());
    EXPECT_EQ(tally.drawn, 2) << "the first frame after draws, though the frame is unchanged";
    size_t differing = 0;
    const std::vector<unsigned char> after = ReadBackBuffer(w, h);
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    run.Shutdown();
    EXPECT_EQ(run.Status(), 0);
}

}  // namespace
}  // namespace openhouse
