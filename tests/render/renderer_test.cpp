// The renderer as a whole: what it says of glyphs its fonts lack, and a fresh renderer in a
// fresh context (as after a lost WebGL context) drawing the picture the first one drew.
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/gl_context.h"
#include "render/harness_scene.h"

namespace openhouse {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Renderer, SaysOnceOfEachGlyphItsFontsLack) {
    const int w = 270, h = 480;
    GlContext gl(w, h);
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    Renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
    // An icon image, and text with a letter and an icon inline, each drawn twice a frame.
    const std::string text = "Home \xEF\x80\x95 \xE4\xB8\xAD \xEF\xA3\xBD";  // U+F015 U+4E2D U+F8FD
    RenderFrame frame;
    frame.ui.scale = 0.25f;
    for (uint32_t icon : {0xF015u, 0xF8FEu, 0xF8FEu}) {
        UIDrawCmd c;
        c.kind = UIDrawCmd::Kind::Icon;
        c.rect = {100, 100, 200, 200};
        c.iconCodepoint = icon;
        frame.ui.cmds.push_back(c);
    }
    for (int i = 0; i < 2; ++i) {
        UIDrawCmd t;
        t.kind = UIDrawCmd::Kind::Text;
        t.rect = {100, 400, 800, 200};
        t.text = &text;
        frame.ui.cmds.push_back(t);
    }
    renderer.Draw(frame, w, h);
    renderer.Draw(frame, w, h);
    struct Case {
        const char* said;
        size_t times;
    };
    for (const Case& c : {Case{"missing glyph: U+F8FE is not in the icon font", 1},
                          Case{"missing glyph: U+F8FD is not in the icon font", 1},
                          Case{"missing glyph: U+4E2D is not in the text font", 1},
                          Case{"U+F015", 0}, Case{"U+0048", 0}, Case{"missing glyph", 3}})
        EXPECT_EQ(Count(renderer.Warnings(), c.said), c.times) << c.said << "\n"
                                                               << renderer.Warnings();
    renderer.Shutdown();
}

// What a window loop does when its context is lost and comes back: the old renderer lets go,
// a new one is made in the new context. Nothing of the first may be left for the second.
TEST(Renderer, AFreshOneInAFreshContextDrawsTheSamePicture) {
    const int w = 270, h = 480;
    harness::HarnessHost host;
    host.picturePath = "pictures/design/blue_sofa.png";
    RenderFrame frame;
    host.Step(0);
    host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
    std::vector<std::vector<unsigned char>> pictures;
    for (int start = 0; start < 2; ++start) {
        GlContext gl(w, h, GlContext::Es3);
        if (!gl.ok()) GTEST_SKIP() << gl.why();
        auto renderer = std::make_unique<Renderer>();
        std::string error;
        ASSERT_TRUE(renderer->Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        renderer->Draw(frame, w, h);
        pictures.push_back(ReadBackBuffer(w, h));
        renderer->Shutdown();
    }
    size_t differing = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i)
        if (std::abs(pictures[0][i] - pictures[1][i]) > 2) ++differing;
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace openhouse
