// The openhouse executable in a window (Xvfb in CI): screenshots of the start, and a whole
// level played by the bot through the window's own mouse events, ending in the reload.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/engine_fixture.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Mean and spread of the luminance of a PNG, on a grid of every fourth pixel.
struct Luminance {
    bool read = false;
    int w = 0, h = 0;
    double mean = 0, spread = 0;
};

Luminance Measure(const std::string& path) {
    Luminance l;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px(
        stbi_load(path.c_str(), &l.w, &l.h, &channels, 3), stbi_image_free);
    if (!px) return l;
    l.read = true;
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < l.h; y += 4)
        for (int x = 0; x < l.w; x += 4) {
            const unsigned char* p = px.get() + (static_cast<size_t>(y) * l.w + x) * 3;
            const double v = (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255.0;
            sum += v, sum2 += v * v, ++n;
        }
    l.mean = sum / n;
    l.spread = std::sqrt(std::max(0.0, sum2 / n - l.mean * l.mean));
    return l;
}

class WindowGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the windowed game needs one";
        dir = testing::MakeTempDir("window-game");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string dir;
};

TEST_F(WindowGame, ScreenshotsShowTheLoadingScreenThenTheGame) {
    struct Shot {
        int frames;
        Luminance l;
    } shots[] = {{2, {}}, {120, {}}};
    for (Shot& s : shots) {
        const std::string png = dir + "/shot" + std::to_string(s.frames) + ".png";
        const std::string args = "--screenshot " + png + " --frames " + std::to_string(s.frames) +
                                 " --seed 5 --save-dir " + dir + "/save" + std::to_string(s.frames);
        ASSERT_EQ(testing::RunOpenhouseLogged(args, dir + "/log.txt"), 0)
            << ReadFile(dir + "/log.txt");
        s.l = Measure(png);
        ASSERT_TRUE(s.l.read) << png << " was not written";
        EXPECT_EQ(s.l.w * 960, s.l.h * 540) << "portrait 540 x 960";
    }
    // The first frames show the loading screen, never a blank window; the level's fade-in
    // from black runs under it.
    EXPECT_GT(shots[0].l.mean, 0.35);
    EXPECT_GT(shots[0].l.spread, 0.1);
    // After it: the level, a bright, varied picture, not one colour.
    EXPECT_GT(shots[1].l.mean, 0.35);
    EXPECT_GT(shots[1].l.spread, 0.1);
}

// A desktop window wider than tall: two portrait pages side by side, and beside them the
// sky's own gradient (the same colour across each row, lighter towards the horizon), never
// the set's walls seen past its edges.
TEST_F(WindowGame, AWideWindowShowsThePortraitPagesWithTheSkyBesideThem) {
    const int w = 1600, h = 540;
    const std::string png = dir + "/wide.png";
    const std::string args = "--window " + std::to_string(w) + "x" + std::to_string(h) +
                             " --screenshot " + png + " --frames 120 --seed 5 --save-dir " + dir +
                             "/save";
    ASSERT_EQ(testing::RunOpenhouseLogged(args, dir + "/log.txt"), 0) << ReadFile(dir + "/log.txt");
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px(
        stbi_load(png.c_str(), &width, &height, &channels, 3), stbi_image_free);
    ASSERT_TRUE(px) << png << " was not written";
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    auto at = [&](int x, int y) { return px.get() + (static_cast<size_t>(y) * width + x) * 3; };
    // Pages of 540 x 540 at the window's scale, centred: 260 pixels of sky at either side.
    for (const int x0 : {0, w - 250}) {
        SCOPED_TRACE(x0 == 0 ? "left of the pages" : "right of the pages");
        int brighter = 0;
        for (int y = 0; y < h; ++y) {
            const unsigned char* first = at(x0, y);
            for (int x = x0; x < x0 + 250; ++x)
                for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(at(x, y)[c] - first[c]), 2) << y;
            EXPECT_GT(first[2], first[0]) << "a sky, not a wall, at row " << y;
            if (y > 0 && first[0] + first[1] + first[2] >=
                             at(x0, y - 1)[0] + at(x0, y - 1)[1] + at(x0, y - 1)[2])
                ++brighter;
        }
        EXPECT_GT(brighter, h * 9 / 10) << "lighter towards the horizon";
    }
    // Between them, the office and the customer's card: a varied picture.
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < h; y += 3)
        for (int x = 260; x < w - 260; x += 3) {
            const double v = (0.3 * at(x, y)[0] + 0.59 * at(x, y)[1] + 0.11 * at(x, y)[2]) / 255;
            sum += v, sum2 += v * v, ++n;
        }
    EXPECT_GT(std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))), 0.1);
}

TEST_F(WindowGame, TheBotPlaysALevelWithTheWindowsMouseToTheReload) {
    const std::string trace = dir + "/trace.jsonl";
    const std::string args =
        "--autoplay --levels 1 --seed 11 --save-dir " + dir + " --trace " + trace;
    ASSERT_EQ(testing::RunOpenhouseLogged(args, dir + "/log.txt"), 0) << ReadFile(dir + "/log.txt");
    EXPECT_NE(ReadFile(dir + "/settings.json").find("\"Level\": 1"), std::string::npos);
    // Every screen went by on the way, and the reloaded scene started the next customer.
    const std::string t = ReadFile(trace);
    for (const char* step : {"\"to\":\"HouseSelect\"", "\"to\":\"Dialogue\"", "\"to\":\"Design\"",
                             "\"from\":\"Design\",\"to\":\"EndGame\""})
        EXPECT_NE(t.find(step), std::string::npos) << step << "\n" << t;
    const size_t reload = t.find("\"level\":1,\"event\":\"state\",\"from\":\"Start\"");
    ASSERT_NE(reload, std::string::npos) << t;
    // A person's pace: the bot reads each screen before pressing, so this takes hundreds of frames.
    const size_t frameAt = t.rfind("{\"frame\":", reload);
    ASSERT_NE(frameAt, std::string::npos);
    EXPECT_GT(std::stoll(t.substr(frameAt + 9)), 300);
}

}  // namespace
}  // namespace openhouse
