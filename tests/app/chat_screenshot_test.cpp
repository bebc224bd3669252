// The chat-message dialogue screen in a window (Xvfb in CI): after the customer's verdict the
// conversation holds gray bubbles only; after two exchanges the agent's blue answers are there
// and the newest message sits at the bottom of the conversation card.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/engine_fixture.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The first level's events that match, in order.
std::vector<Json> Events(const std::string& trace, const std::function<bool(const Json&)>& keep) {
    std::vector<Json> out;
    std::ifstream in(trace);
    for (std::string l; std::getline(in, l);) {
        Json e = Json::parse(l, nullptr, false);
        if (!e.is_discarded() && e["level"] == 0 && keep(e)) out.push_back(e);
    }
    return out;
}

struct Shot {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // Pixels of about this colour in a canvas-unit band of the 1080-wide layout.
    int Count(int r, int g, int b, float x0, float y0, float x1, float y1) const {
        const float s = w / 1080.0f;
        int n = 0;
        for (int y = static_cast<int>(y0 * s); y < static_cast<int>(y1 * s); ++y)
            for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s); ++x) {
                const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
                if (std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12)
                    ++n;
            }
        return n;
    }
};

Shot Load(const std::string& png) {
    Shot s;
    int channels = 0;
    s.px.reset(stbi_load(png.c_str(), &s.w, &s.h, &channels, 3));
    return s;
}

TEST(ChatScreenshot, TheConversationAfterTheVerdictAndAfterTwoExchanges) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the windowed game needs one";
    const std::string dir = testing::MakeTempDir("chat-shot");
    const std::string args = "--autoplay --dialogue chat --seed 3 ";
    const std::string trace = dir + "/headless.jsonl";
    ASSERT_EQ(testing::RunOpenhouseLogged(
                  "--headless --levels 1 " + args + "--save-dir " + dir + "/h --trace " + trace,
                  dir + "/log.txt"),
              0);
    const auto speech = Events(trace, [](const Json& e) { return e["event"] == "speech"; });
    const auto picks = Events(trace, [](const Json& e) { return e["event"] == "pick"; });
    ASSERT_GE(speech.size(), 1u);
    ASSERT_EQ(picks.size(), 3u);
    const int verdictFrame = speech[0]["frame"].get<int>() + 20;
    const int twoExchangesFrame = picks[1]["frame"].get<int>() + 75;  // the reaction is in

    // Gray customer bubbles, the blue of the agent's, inside the conversation card.
    const int gray[3] = {0xE6, 0xEA, 0xEE}, blue[3] = {0x2F, 0x7C, 0xF6};
    const float x0 = 60, x1 = 1020, top = 340, bottom = 910;
    struct Moment {
        const char* name;
        int frame;
        bool answers;
    };
    const Moment moments[] = {{"after the verdict", verdictFrame, false},
                              {"after two exchanges", twoExchangesFrame, true}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const std::string png = dir + "/" + std::to_string(m.frame) + ".png";
        ASSERT_EQ(testing::RunOpenhouseLogged(args + "--frames " + std::to_string(m.frame) +
                                                  " --screenshot " + png + " --save-dir " + dir +
                                                  "/w" + std::to_string(m.frame),
                                              dir + "/log.txt"),
                  0);
        const Shot shot = Load(png);
        ASSERT_TRUE(shot.px) << png;
        ASSERT_EQ(shot.w * 1920, shot.h * 1080);
        EXPECT_GT(shot.Count(gray[0], gray[1], gray[2], x0, top, x1, bottom), 2000);
        const int blues = shot.Count(blue[0], blue[1], blue[2], x0, top, x1, bottom);
        if (m.answers) {
            EXPECT_GT(blues, 2000);
            // The newest message is at the bottom of the card: the conversation has scrolled.
            EXPECT_GT(shot.Count(gray[0], gray[1], gray[2], x0, bottom - 120, x1, bottom), 500);
        } else {
            EXPECT_EQ(blues, 0);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace openhouse
