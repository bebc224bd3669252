// The dialogue screen in a window (Xvfb in CI): just after a wrong pick the chosen button
// shows the negative colour, the right one the positive colour, the third stays white.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/engine_fixture.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The first pick of the first level that was wrong, or an empty object.
Json FirstWrongPick(const std::string& trace) {
    std::ifstream in(trace);
    for (std::string l; std::getline(in, l);) {
        Json e = Json::parse(l, nullptr, false);
        if (!e.is_discarded() && e["event"] == "pick" && e["level"] == 0 && e["correct"] == false)
            return e;
    }
    return Json::object();
}

int CorrectButton(const Json& pick) {
    for (int i = 0; i < 3; ++i)
        if (pick["options"][static_cast<size_t>(i)] == pick["desire"]) return i;
    return -1;
}

struct Rgb {
    int r, g, b;
};

TEST(DialogueScreenshot, AWrongPickShowsTheChosenNegativeAndTheRightOnePositive) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the windowed game needs one";
    const std::string dir = testing::MakeTempDir("dialogue-shot");
    // A seed whose bot gets a step of its first dialogue wrong.
    Json pick;
    int seed = 1;
    for (; seed <= 20 && !pick.contains("frame"); ++seed) {
        const std::string trace = dir + "/find" + std::to_string(seed) + ".jsonl";
        ASSERT_EQ(testing::RunOpenhouseLogged("--headless --autoplay --levels 1 --seed " +
                                                  std::to_string(seed) + " --save-dir " + dir +
                                                  "/s" + std::to_string(seed) + " --trace " + trace,
                                              dir + "/log.txt"),
                  0);
        pick = FirstWrongPick(trace);
    }
    --seed;
    ASSERT_TRUE(pick.contains("frame")) << "no wrong pick in 20 seeds";
    const int frame = pick["frame"].get<int>() + 20;  // a third of a second later

    const std::string png = dir + "/shot.png", trace = dir + "/shot.jsonl";
    ASSERT_EQ(
        testing::RunOpenhouseLogged("--autoplay --seed " + std::to_string(seed) + " --frames " +
                                        std::to_string(frame) + " --screenshot " + png +
                                        " --save-dir " + dir + "/window --trace " + trace,
                                    dir + "/log.txt"),
        0);
    // The window played the same pick on the same frame.
    ASSERT_EQ(FirstWrongPick(trace), pick);

    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px(stbi_load(png.c_str(), &w, &h, &channels, 3),
                                                       stbi_image_free);
    ASSERT_TRUE(px) << png;
    ASSERT_EQ(w * 1920, h * 1080);
    const float scale = w / 1080.0f;
    auto at = [&](float cx, float cy) {
        const int x = static_cast<int>(cx * scale), y = static_cast<int>(cy * scale);
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) < 16 && std::abs(a.g - b.g) < 16 && std::abs(a.b - b.b) < 16;
    };
    // Left of each button's icon, on its background (canvas units of the prefab's layout).
    const int chosen = pick["option"].get<int>(), right = CorrectButton(pick);
    ASSERT_GE(right, 0);
    for (int i = 0; i < 3; ++i) {
        const Rgb bg = at(60, 1386 + 204.0f * i);
        const Rgb want = i == chosen  ? Rgb{0xFF, 0x7B, 0x7B}
                         : i == right ? Rgb{0xA8, 0xE6, 0xB8}
                                      : Rgb{0xFF, 0xFF, 0xFF};
        EXPECT_TRUE(near(bg, want)) << "button " << i << ": " << bg.r << "," << bg.g << "," << bg.b;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace openhouse
