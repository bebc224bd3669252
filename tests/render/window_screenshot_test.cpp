// Drawing checks in a real window (Xvfb in CI): the harness scene is drawn, saved and read
// back, and the picture must show sky, the house, the UI panel's coloured text and its badge.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/sdl/sdl_loop.h"
#include "render/harness_scene.h"
#include "render/screenshot_image.h"

namespace openhouse {
namespace {

float ColorDistance(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

bool IsBudgetGreen(Color c) {
    return ColorDistance(c, harness::kBudgetGreen) < 0.12f;
}

class WindowScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: drawing checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
        dir_ = ::testing::TempDir();
        // A 4 x 4 checker picture for the sign and the panel: red and white.
        unsigned char checker[4 * 4 * 3];
        for (int i = 0; i < 16; ++i) {
            bool red = ((i % 4) + (i / 4)) % 2 == 0;
            checker[i * 3 + 0] = 230;
            checker[i * 3 + 1] = red ? 40 : 230;
            checker[i * 3 + 2] = red ? 40 : 230;
        }
        picture_ = dir_ + "/harness_checker.png";
        ASSERT_TRUE(stbi_write_png(picture_.c_str(), 4, 4, 3, checker, 12));
    }

    Image Shoot(harness::HarnessHost& host, const std::string& name) {
        LoopOptions opt;
        opt.windowWidth = 540;
        opt.windowHeight = 960;
        opt.maxFrames = 3;
        opt.screenshotPath = dir_ + "/" + name;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        std::string error;
        EXPECT_EQ(RunWindowed(host, opt, &error), 0) << error;
        EXPECT_EQ(host.FrameCount(), 3);
        Image img = Image::Load(opt.screenshotPath);
        return img;
    }

    std::string dir_, picture_;
};

TEST_F(WindowScreenshot, ShowsSkyHouseAndPanel) {
    harness::HarnessHost host;
    host.picturePath = picture_;
    Image img = Shoot(host, "harness.png");
    ASSERT_TRUE(img.px) << "screenshot was not written";
    ASSERT_GT(img.w, 0);
    EXPECT_NEAR(static_cast<float>(img.h) / img.w, 960.0f / 540.0f, 0.01f);

    // Not blank: the luminance varies across the picture.
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < img.h; y += 4)
        for (int x = 0; x < img.w; x += 4) {
            Color c = img.At(x, y);
            double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            sum += l, sum2 += l * l, ++n;
        }
    const double mean = sum / n;
    EXPECT_GT(std::sqrt(sum2 / n - mean * mean), 0.08);

    // The sky at the top corner (left of the panel) lies on the gradient between the frame's
    // horizon and zenith colours. The middle of the screen is the house's warm wall: neither
    // the blue sky nor the green lawn.
    auto skyDistance = [](Color c) {
        RenderView sky;
        float best = 1e9f;
        for (float t = 0; t <= 1.0f; t += 0.02f) {
            Color g{Lerp(sky.skyHorizon.r, sky.skyTop.r, t),
                    Lerp(sky.skyHorizon.g, sky.skyTop.g, t),
                    Lerp(sky.skyHorizon.b, sky.skyTop.b, t), 1};
            best = std::min(best, ColorDistance(c, g));
        }
        return best;
    };
    EXPECT_LT(skyDistance(img.At(2, 2)), 0.05f);
    EXPECT_LT(skyDistance(img.At(img.w - 3, 2)), 0.05f);
    Color middle = img.At(img.w / 2, img.h / 2);
    EXPECT_GT(middle.r, middle.b + 0.03f) << middle.r << "," << middle.g << "," << middle.b;
    EXPECT_LT(middle.g, middle.r + 0.03f) << middle.r << "," << middle.g << "," << middle.b;

    // The badge is black.
    const float s = img.Scale();
    Color badge = img.At(static_cast<int>((harness::kBadge.x + harness::kBadge.w / 2) * s),
                         static_cast<int>((harness::kBadge.y + harness::kBadge.h / 2) * s));
    EXPECT_LT(badge.r + badge.g + badge.b, 0.05f);

    // The open colour tag paints the amount green; the label's own text is not green.
    EXPECT_GT(img.CountIn(harness::kBudgetLine, IsBudgetGreen), 60);
    UIRectF titleRect{100, 110, 880, 120};
    EXPECT_EQ(img.CountIn(titleRect, IsBudgetGreen), 0);

    // The title is centred: its ink balances about the panel's middle.
    double inkX = 0;
    int ink = 0;
    for (int y = static_cast<int>(110 * s); y < static_cast<int>(230 * s); ++y)
        for (int x = static_cast<int>(100 * s); x < static_cast<int>(980 * s); ++x)
            if (Color c = img.At(x, y); c.r + c.g + c.b < 1.5f) inkX += x, ++ink;
    ASSERT_GT(ink, 100);
    EXPECT_NEAR(inkX / ink / s, 540.0, 12.0);

    // The picture shows its red checks.
    EXPECT_GT(img.CountIn(harness::kPictureRect, [](Color c) { return c.r > 0.8f && c.g < 0.3f; }),
              100);
    // The button is orange with white text on it.
    EXPECT_GT(img.CountIn(harness::kButton,
                          [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }),
              200);
}

TEST_F(WindowScreenshot, TextWithNoVisibleCharactersDrawsNothing) {
    harness::HarnessHost host;
    host.hideText = true;
    Image img = Shoot(host, "harness_hidden.png");
    ASSERT_TRUE(img.px);
    EXPECT_EQ(img.CountIn(harness::kBudgetLine, IsBudgetGreen), 0);
    EXPECT_EQ(img.CountIn(harness::kButton,
                          [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }),
              img.CountIn({harness::kButton.x + 60, harness::kButton.y + 45, 90, 80},
                          [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }))
        << "only the icon is white on the button";
}

// The shaders are written once for GL 3.3 and GLSL ES 3.00; an ES 3 context must draw the
// same frame (the browser build depends on it).
TEST_F(WindowScreenshot, DrawsTheSameOnOpenGlEs3) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    const int w = 270, h = 480;
    SDL_Window* window = SDL_CreateWindow("es3", 0, 0, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no OpenGL ES 3 context here: " << SDL_GetError();
    }
    {
        Renderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        EXPECT_TRUE(renderer.Info().gles);
        harness::HarnessHost host;
        RenderFrame frame;
        host.Step(0);
        host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
        renderer.Draw(frame, w, h);
        const std::string path = dir_ + "/harness_es3.png";
        ASSERT_TRUE(renderer.SaveScreenshot(path, w, h, &error)) << error;
        renderer.Shutdown();
        Image img;
        int channels = 0;
        img.px.reset(stbi_load(path.c_str(), &img.w, &img.h, &channels, 3));
        ASSERT_TRUE(img.px);
        Color sky = img.At(2, 2),
              badge = img.At(static_cast<int>((harness::kBadge.x + 80) * img.Scale()),
                             static_cast<int>((harness::kBadge.y + 80) * img.Scale()));
        EXPECT_GT(sky.b, sky.r + 0.1f);
        EXPECT_LT(badge.r + badge.g + badge.b, 0.05f);
        Color middle = img.At(w / 2, h / 2);
        EXPECT_GT(middle.r, middle.b + 0.03f) << "the house is drawn";
        EXPECT_GT(img.CountIn(harness::kBudgetLine, IsBudgetGreen), 10);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Under an opaque rect over the whole window (the fade at black) nothing below it is drawn,
// the 3D part included; a see-through or rounded one hides nothing.
TEST_F(WindowScreenshot, AnOpaqueFullWindowRectHidesWhatIsBelowIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    const int w = 270, h = 480;
    SDL_Window* window = SDL_CreateWindow("cover", 0, 0, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    ASSERT_TRUE(context) << SDL_GetError();
    {
        Renderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        harness::HarnessHost host;
        RenderFrame base;
        host.BuildRenderFrame(base, {static_cast<float>(w), static_cast<float>(h)});
        const Color blue{0.1f, 0.2f, 0.9f, 1};
        struct Case {
            const char* name;
            float alpha, radius;
            bool hides;
        } cases[] = {
            {"opaque", 1, 0, true}, {"see-through", 0.9f, 0, false}, {"rounded", 1, 30, false}};
        for (const Case& c : cases) {
            RenderFrame frame = base;
            UIDrawCmd cover;
            cover.rect = {0, 0, frame.ui.canvasSize.x, frame.ui.canvasSize.y};
            cover.color = {blue.r, blue.g, blue.b, c.alpha};
            cover.cornerRadius = c.radius;
            frame.ui.cmds.push_back(cover);
            renderer.Draw(frame, w, h);
            EXPECT_EQ(renderer.LastStats().drawCalls == 0, c.hides) << c.name;
            const std::string path = dir_ + "/cover.png";
            ASSERT_TRUE(renderer.SaveScreenshot(path, w, h, &error)) << error;
            Image img;
            int channels = 0;
            img.px.reset(stbi_load(path.c_str(), &img.w, &img.h, &channels, 3));
            ASSERT_TRUE(img.px);
            if (c.hides) {
                EXPECT_LT(ColorDistance(img.At(w / 2, h / 2), blue), 0.02f) << c.name;
                EXPECT_LT(ColorDistance(img.At(3, 3), blue), 0.02f) << c.name;
            }
        }
        renderer.Shutdown();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SdlKeys, MapToGameKeys) {
    struct Row {
        int32_t sdl;
        Key key;
    };
    // SDL key codes: letters and digits are their ASCII codes; F1 is 0x4000003A.
    const Row rows[] = {{'a', Key::A},          {'z', Key::Z},
                        {'0', Key::Num0},       {'9', Key::Num9},
                        {27, Key::Escape},      {13, Key::Enter},
                        {' ', Key::Space},      {0x4000003A, Key::F1},
                        {0x40000045, Key::F12}, {0x4000004F, Key::Right},
                        {'[', Key::None}};
    for (const Row& r : rows) EXPECT_EQ(KeyFromSdlKeycode(r.sdl), r.key) << r.sdl;
}

}  // namespace
}  // namespace openhouse
