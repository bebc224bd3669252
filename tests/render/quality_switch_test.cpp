// The quality level changed while the game runs: the 3D target follows the new multisampling
// level and render scale on the next frame, down and back up, and a dense screen caps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/services/quality.h"
#include "render/gl_context.h"
#include "render/harness_scene.h"

namespace openhouse {
namespace {

// Mean difference per colour channel, 0..255.
double MeanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size() / 4 * 3);
}

// Desktop GL resolves its multisampled texture with a program; ES blits a multisampled
// renderbuffer, into a texture of its own first when the picture is to be stretched.
class QualitySwitch : public ::testing::TestWithParam<GlContext::Kind> {};

TEST_P(QualitySwitch, TheNextFrameDrawsAtTheNewSampleCountAndScale) {
    const int w = 270, h = 480;
    GlContext gl(w, h, GetParam());
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    {
        Renderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        EXPECT_EQ(renderer.Info().gles, GetParam() == GlContext::Es3);
        harness::HarnessHost host;
        RenderFrame frame;
        host.Step(0);
        host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
        renderer.Draw(frame, w, h);
        const std::vector<unsigned char> high = ReadBackBuffer(w, h);
        struct Case {
            QualityLevel level;
            float density;  // window pixels per point
            int sceneW, sceneH;
        };
        for (const Case& c :
             {Case{QualityLevel::High, 1, 270, 480}, Case{QualityLevel::Medium, 1, 216, 384},
              Case{QualityLevel::Low, 1, 189, 336}, Case{QualityLevel::Medium, 1, 216, 384},
              Case{QualityLevel::High, 1, 270, 480},
              // A dense screen draws the 3D at two pixels a point at most.
              Case{QualityLevel::High, 3, 180, 320}, Case{QualityLevel::Low, 3, 180, 320},
              Case{QualityLevel::High, 1.5f, 270, 480}}) {
            SCOPED_TRACE(std::string(QualityLevelName(c.level)) + " at density " +
                         std::to_string(c.density));
            renderer.SetMultisampling(SamplesFor(c.level));
            renderer.SetRenderScale(RenderScaleFor(c.level));
            renderer.SetPixelDensity(c.density);
            renderer.Draw(frame, w, h);
            EXPECT_EQ(renderer.Info().samples, SamplesFor(c.level));
            EXPECT_EQ(renderer.Info().sceneWidth, c.sceneW);
            EXPECT_EQ(renderer.Info().sceneHeight, c.sceneH);
            // Stretched over the whole window, the smaller picture is the same picture: only
            // edges soften. A picture left in a corner or not drawn differs by far more.
            const double off = MeanDifference(ReadBackBuffer(w, h), high);
            if (c.sceneW == w)
                EXPECT_LT(off, 1.0);
            else
                EXPECT_LT(off, 6.0);
        }
        renderer.Shutdown();
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, QualitySwitch,
                         ::testing::Values(GlContext::Core33, GlContext::Es3),
                         [](const ::testing::TestParamInfo<GlContext::Kind>& info) {
                             return info.param == GlContext::Es3 ? "Es3" : "Core33";
                         });

}  // namespace
}  // namespace openhouse
