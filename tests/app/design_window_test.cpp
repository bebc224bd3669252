// The designer and rewards screens as a player sees them (Xvfb in CI): the bot's level with a
// fixed seed, photographed while it furnishes the living room and on both kinds of ending.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

struct Shot {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // Share of the pixels in a box (fractions of the window) near a colour.
    double Near(double y0, double y1, int r, int g, int b, double x0 = 0, double x1 = 1) const {
        constexpr int tolerance = 40;
        int hits = 0, n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); y += 2)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); x += 2, ++n) {
                const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
                if (std::abs(p[0] - r) < tolerance && std::abs(p[1] - g) < tolerance &&
                    std::abs(p[2] - b) < tolerance)
                    ++hits;
            }
        return n ? static_cast<double>(hits) / n : 0;
    }
};

class DesignWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the windowed game needs one";
        dir = testing::MakeTempDir("design-window");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // The frame of the nth trace event of a kind in the bot's first level with this seed, run
    // headless (the windowed screenshot run steps the same frames), and whether it was
    // positive; frame -1 when the level has no such event.
    struct Moment {
        long frame = -1;
        bool positive = false;
    };
    Moment Find(int seed, const std::string& event, int nth = 1) {
        const std::string trace = dir + "/trace" + std::to_string(seed) + ".jsonl";
        fs::remove(trace);
        const testing::RunResult run = testing::RunOpenhouse(
            "--headless --autoplay --levels 1 --seed " + std::to_string(seed) + " --trace " +
            trace + " --save-dir " + dir + "/trace-save" + std::to_string(seed));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::ifstream in(trace);
        const std::string tag = "\"event\":\"" + event + "\"";
        for (std::string line; std::getline(in, line);) {
            if (line.find(tag) == std::string::npos || --nth > 0) continue;
            Moment m;
            m.frame = std::strtol(line.c_str() + line.find("\"frame\":") + 8, nullptr, 10);
            m.positive = line.find("\"positive\":true") != std::string::npos;
            return m;
        }
        return {};
    }
    Shot Take(int seed, long frames) {
        const std::string png = dir + "/shot" + std::to_string(frames) + ".png";
        const testing::RunResult run = testing::RunOpenhouse(
            "--autoplay --seed " + std::to_string(seed) + " --frames " + std::to_string(frames) +
            " --screenshot " + png + " --save-dir " + dir + "/save" + std::to_string(frames));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Shot s;
        int channels = 0;
        s.px.reset(stbi_load(png.c_str(), &s.w, &s.h, &channels, 3));
        return s;
    }
    std::string dir;
};

// The moments are found in the trace of the same seed's headless run: the tray a little after
// the bot's third purchase, the ending once the card has come in and before the bot presses on.
TEST_F(DesignWindow, DesignerTrayShowsItemsMarksAndCheckout) {
    const Moment third = Find(12, "purchase", 3);
    ASSERT_GT(third.frame, 0) << "the bot buys at least three pieces";
    Shot s = Take(12, third.frame + 10);
    ASSERT_TRUE(s.px);
    EXPECT_GT(s.Near(0.70, 0.99, 255, 255, 255), 0.35) << "the white tray";
    EXPECT_GT(s.Near(0.90, 0.99, 0x3D, 0xBE, 0x6E), 0.15) << "the green checkout button";
    EXPECT_GT(s.Near(0.72, 0.75, 0xE5, 0x48, 0x4D), 0.005) << "remove marks on bought items";
    EXPECT_GT(s.Near(0.02, 0.14, 255, 255, 255), 0.3) << "the budget header";
}

// The badge over the card's top edge: green for a pleased customer, red otherwise. One run
// each, so that they run side by side.
struct Ending {
    bool positive;
};

class RewardsWindow : public DesignWindow, public ::testing::WithParamInterface<Ending> {};

TEST_P(RewardsWindow, BadgeFollowsTheReaction) {
    const Ending e = GetParam();
    // The first seed whose customer ends this way.
    int seed = 1;
    Moment reaction;
    for (; seed <= 40; ++seed)
        if (reaction = Find(seed, "reaction");
            reaction.frame > 0 && reaction.positive == e.positive)
            break;
    ASSERT_LE(seed, 40) << "no seed ends " << (e.positive ? "pleased" : "disappointed");
    Shot s = Take(seed, reaction.frame + 40);
    ASSERT_TRUE(s.px);
    EXPECT_GT(s.Near(0.68, 0.96, 255, 255, 255), 0.3) << "the white card";
    const double green = s.Near(0.59, 0.66, 0x3D, 0xBE, 0x6E, 0.42, 0.58);
    const double red = s.Near(0.59, 0.66, 0xE5, 0x48, 0x4D, 0.42, 0.58);
    EXPECT_GT(e.positive ? green : red, 0.1);
    EXPECT_LT(e.positive ? red : green, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Endings, RewardsWindow, ::testing::Values(Ending{true}, Ending{false}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.positive ? "Pleased" : "Disappointed");
                         });

}  // namespace
}  // namespace openhouse
