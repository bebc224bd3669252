// The game in a window (Xvfb in CI) with the sound switches in the corner, and the "Paused"
// overlay a player comes back to after leaving. OPENHOUSE_KEEP_SCREENSHOTS=DIR keeps the PNGs.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/services/app_focus.h"
#include "platform/window/window_loop.h"
#include "support/engine_fixture.h"
#include "support/scripted_host.h"

namespace openhouse {
namespace {

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // Mean luminance of a box, in window pixels of the 540 x 960 window.
    double Mean(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += Lum(x, y);
        return n ? sum / n : 0;
    }
    double Max(int x0, int y0, int x1, int y1) const {
        double top = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) top = std::max(top, Lum(x, y));
        return top;
    }
    double Min(int x0, int y0, int x1, int y1) const {
        double low = 1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) low = std::min(low, Lum(x, y));
        return low;
    }
    double Lum(int x, int y) const {
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255.0;
    }
};

class PausedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: drawing checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
    }
    // Frame `frames` of the game's first level, saved and read back. The sound plays (to SDL's
    // silent driver) and the music was muted in an earlier run, so each switch shows a state.
    Picture Shoot(const std::string& name, int64_t frames, int64_t leaveAt,
                  const std::string& settings = "{\"MusicMuted\": 1}") {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        testing::EngineFixture f(true, 5);
        f.options.mute = false;
        f.options.firstScene = "SampleScene";
        std::ofstream(f.saveDir + "/settings.json") << settings << "\n";
        Picture pic;
        if (!f.BootData(OPENHOUSE_SOURCE_DIR "/data")) return pic;
        // The player leaves at `leaveAt` (if set) and comes back two frames later.
        testing::ScriptedHost host(*f.engine, [leaveAt](int64_t frame) {
            if (frame == leaveAt) AppFocus::SetAway(true);
            if (frame == leaveAt + 2) AppFocus::SetAway(false);
        });
        LoopOptions opt;
        opt.maxFrames = frames;
        opt.fixedStep = true;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        opt.screenshotPath = f.saveDir + "/" + name;
        std::string error;
        EXPECT_EQ(RunWindowed(host, opt, &error), 0) << error;
        if (const char* keep = std::getenv("OPENHOUSE_KEEP_SCREENSHOTS"))
            std::filesystem::copy_file(opt.screenshotPath, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        int channels = 0;
        pic.px.reset(stbi_load(opt.screenshotPath.c_str(), &pic.w, &pic.h, &channels, 3));
        return pic;
    }
};

TEST_F(PausedWindow, TheSoundSwitchesSitInTheTopRightCorner) {
    Picture p = Shoot("sound_switches.png", 100, -10);
    ASSERT_TRUE(p.px);
    ASSERT_EQ(p.w, 540);
    // Each switch: a dark disc with a white icon, one above the other at the right edge; the
    // muted one carries a red mark at its lower right.
    for (int cy : {49, 124}) {
        EXPECT_LT(p.Mean(464, cy - 2, 468, cy + 2), 0.4) << "the disc's rim at y " << cy;
        EXPECT_GT(p.Max(478, cy - 12, 502, cy + 12), 0.9) << "its icon at y " << cy;
    }
    auto red = [&](int x, int y) {
        const unsigned char* q = p.px.get() + (static_cast<size_t>(y) * p.w + x) * 3;
        return q[0] - (q[1] + q[2]) / 2;
    };
    EXPECT_GT(red(502, 144), 80) << "music muted";
    EXPECT_LT(red(502, 69), 40) << "sound on: no mark";
    // The office shows beside them, undimmed.
    EXPECT_GT(p.Mean(20, 200, 120, 260), 0.5);
}

TEST_F(PausedWindow, ComingBackShowsPausedWithAResumeButtonOverADimmedGame) {
    Picture p = Shoot("paused_overlay.png", 120, 100);
    ASSERT_TRUE(p.px);
    ASSERT_EQ(p.w, 540);
    EXPECT_LT(p.Mean(20, 200, 120, 260), 0.45) << "the game behind is dimmed";
    EXPECT_GT(p.Mean(120, 470, 420, 500), 0.9) << "a white card in the middle";
    EXPECT_LT(p.Min(200, 415, 340, 460), 0.3) << "with dark text on it: Paused";
    // The resume button: green, with white text.
    const unsigned char* g = p.px.get() + (static_cast<size_t>(540) * p.w + 150) * 3;
    EXPECT_GT(g[1], g[0] + 40) << "green";
    EXPECT_GT(p.Max(230, 520, 380, 560), 0.95) << "\"Resume\" in white";
}

// Below the resume button: "Share play statistics" with a switch, green with its knob on the
// right while statistics are shared, grey with the knob on the left while they are not.
TEST_F(PausedWindow, TheShareSwitchShowsWhetherPlayStatisticsLeaveTheDevice) {
    struct Case {
        const char* settings;
        bool sharing;
    } cases[] = {{"{}", true}, {"{\"SharePlayStatistics\": 0}", false}};
    for (const Case& c : cases) {
        Picture p = Shoot(std::string("share_switch_") + (c.sharing ? "on" : "off") + ".png", 120,
                          100, c.settings);
        ASSERT_TRUE(p.px);
        auto at = [&](int x, int y) { return p.px.get() + (static_cast<size_t>(y) * p.w + x) * 3; };
        const unsigned char* left = at(346, 625);   // the knob's place while off
        const unsigned char* right = at(377, 625);  // and while on
        const unsigned char* track = c.sharing ? left : right;
        const unsigned char* knob = c.sharing ? right : left;
        EXPECT_GT(knob[0] + knob[1] + knob[2], 3 * 235) << c.settings << ": a white knob";
        if (c.sharing)
            EXPECT_GT(track[1], track[0] + 60) << "a green track";
        else
            EXPECT_LT(std::abs(track[1] - track[0]), 20) << "a grey track";
        EXPECT_LT(p.Min(145, 610, 300, 640), 0.3) << "dark text beside it: Share play statistics";
    }
}

}  // namespace
}  // namespace openhouse
