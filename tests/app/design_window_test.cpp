// The designer and rewards screens as a player sees them (Xvfb in CI): the bot's level with a
// fixed seed, photographed while it furnishes the living room and on both kinds of ending.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/engine_fixture.h"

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
    Shot Take(int seed, int frames) {
        const std::string png = dir + "/shot" + std::to_string(frames) + ".png";
        const std::string cmd = std::string(OPENHOUSE_TEST_BINARY) + " --autoplay --seed " +
                                std::to_string(seed) + " --frames " + std::to_string(frames) +
                                " --screenshot " + png + " --save-dir " + dir + "/save" +
                                std::to_string(frames) + " >" + dir + "/log.txt 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        Shot s;
        int channels = 0;
        s.px.reset(stbi_load(png.c_str(), &s.w, &s.h, &channels, 3));
        return s;
    }
    std::string dir;
};

// Seed 12: the bot has put three living-room pieces in the cart by frame 660 (the trace of the
// same run shows them). Seed 20 ends pleased at frame 923, seed 66 disappointed at frame 631;
// each is photographed 40 frames later, with the card in and before the bot presses on.
TEST_F(DesignWindow, DesignerTrayShowsItemsMarksAndCheckout) {
    Shot s = Take(12, 660);
    ASSERT_TRUE(s.px);
    EXPECT_GT(s.Near(0.70, 0.99, 255, 255, 255), 0.35) << "the white tray";
    EXPECT_GT(s.Near(0.90, 0.99, 0x3D, 0xBE, 0x6E), 0.15) << "the green checkout button";
    EXPECT_GT(s.Near(0.72, 0.75, 0xE5, 0x48, 0x4D), 0.005) << "remove marks on bought items";
    EXPECT_GT(s.Near(0.02, 0.14, 255, 255, 255), 0.3) << "the budget header";
}

// The badge over the card's top edge: green for a pleased customer, red otherwise. One run
// each, so that they run side by side.
struct Ending {
    int seed, frame;
    bool positive;
};

class RewardsWindow : public DesignWindow, public ::testing::WithParamInterface<Ending> {};

TEST_P(RewardsWindow, BadgeFollowsTheReaction) {
    const Ending e = GetParam();
    Shot s = Take(e.seed, e.frame);
    ASSERT_TRUE(s.px);
    EXPECT_GT(s.Near(0.68, 0.96, 255, 255, 255), 0.3) << "the white card";
    const double green = s.Near(0.59, 0.66, 0x3D, 0xBE, 0x6E, 0.42, 0.58);
    const double red = s.Near(0.59, 0.66, 0xE5, 0x48, 0x4D, 0.42, 0.58);
    EXPECT_GT(e.positive ? green : red, 0.1);
    EXPECT_LT(e.positive ? red : green, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Endings, RewardsWindow,
                         ::testing::Values(Ending{20, 963, true}, Ending{66, 671, false}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.positive ? "Pleased" : "Disappointed");
                         });

}  // namespace
}  // namespace openhouse
