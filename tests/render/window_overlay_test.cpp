// The developer overlay over the real game in a window (Xvfb in CI): F1 opens it, a click in
// the office picks what is under it, and the saved frame shows the panel with the pick.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/window_loop.h"
#include "support/engine_fixture.h"
#include "support/scripted_host.h"

namespace openhouse {
namespace {

constexpr int64_t kOpenAt = 100;     // after the fade-in
constexpr Vec2 kCustomer{255, 330};  // the customer's chest at 540 x 960

void PushF1(Uint32 type) {
    SDL_Event e{};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&e);
}

// F1 and a click on the office's customer, pushed as window events.
void OpenAndPick(int64_t f) {
    if (f == kOpenAt) {
        PushF1(SDL_KEYDOWN);
        PushF1(SDL_KEYUP);
    }
    if (f == kOpenAt + 2) Input::DrivePointer(kCustomer, true);
    if (f == kOpenAt + 3) Input::DrivePointer(kCustomer, false);
}

TEST(DeveloperOverlay, ShowsTheSceneTheCameraAndThePickOverTheGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: drawing checks need a window";
    std::string why;
    if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
    testing::EngineFixture f(true, 5);
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    testing::ScriptedHost host(*f.engine, OpenAndPick);
    LoopOptions opt;
    opt.maxFrames = kOpenAt + 20;
    opt.fixedStep = true;
    opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
    opt.screenshotPath = f.saveDir + "/overlay.png";
    std::string error;
    ASSERT_EQ(RunWindowed(host, opt, &error), 0) << error;

    // The text: the scene, the live camera and the fields of what was picked.
    const std::string& s = host.summary;
    EXPECT_NE(s.find("scene SampleScene"), std::string::npos) << s;
    EXPECT_NE(s.find("live camera: Office Camera"), std::string::npos) << s;
    const size_t picked = s.find("picked");
    ASSERT_NE(picked, std::string::npos) << s;
    const size_t fields = s.find("MeshRenderer", picked);
    ASSERT_NE(fields, std::string::npos) << "a mesh was picked:\n" << s;
    EXPECT_NE(s.find("shape: ", fields), std::string::npos) << s;

    // The picture: a dark panel in the top left with light text on it, the game beside it.
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px(
        stbi_load(opt.screenshotPath.c_str(), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_TRUE(px);
    auto lum = [&](int x, int y) {
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255.0;
    };
    double panel = 0, below = 0;
    int light = 0, n = 0, m = 0;
    for (int y = h / 60; y < h / 6; y += 2)
        for (int x = w / 30; x < w / 3; x += 2, ++n) {
            panel += lum(x, y);
            light += lum(x, y) > 0.75;
        }
    for (int y = h / 2; y < h; y += 4)
        for (int x = 0; x < w; x += 4, ++m) below += lum(x, y);
    EXPECT_LT(panel / n, 0.35) << "the panel darkens the office wall behind it";
    EXPECT_GT(light, n / 100) << "and carries text";
    EXPECT_GT(below / m, 0.5) << "below it the game shows as it was";
}

}  // namespace
}  // namespace openhouse
