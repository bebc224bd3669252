// The 3D view drawn into part of the window (a page of a wide window): the same picture as a
// window of the view's size, in its place, with nothing of it beside; and a view that shows the
// top part of a taller one draws exactly that part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/services/quality.h"
#include "render/gl_context.h"
#include "render/harness_scene.h"

namespace openhouse {
namespace {

constexpr int kW = 320, kH = 480;

// A region of the back buffer, GL's way up.
std::vector<unsigned char> Region(const std::vector<unsigned char>& rgba, int x, int y, int w,
                                  int h) {
    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(w) * h * 4);
    for (int row = y; row < y + h; ++row) {
        const auto* begin = rgba.data() + (static_cast<size_t>(row) * kW + x) * 4;
        out.insert(out.end(), begin, begin + static_cast<size_t>(w) * 4);
    }
    return out;
}

double MeanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size() / 4 * 3);
}

int LitPixels(const std::vector<unsigned char>& rgba) {
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 0;
    return lit;
}

struct Form {
    GlContext::Kind context;
    QualityLevel quality;  // high: multisampled at full size; low: a smaller picture stretched
    const char* name;
};

// A window with a context of the form's kind and a renderer at its quality, drawing the
// harness's 3D alone (its UI left out), laid out for `size`.
class SceneViewport : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        gl_ = std::make_unique<GlContext>(kW, kH, GetParam().context);
        if (!gl_->ok()) GTEST_SKIP() << gl_->why();
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        renderer.SetMultisampling(SamplesFor(GetParam().quality));
        renderer.SetRenderScale(RenderScaleFor(GetParam().quality));
    }
    void TearDown() override {
        if (gl_ && gl_->ok()) renderer.Shutdown();
    }
    // Its materials are the host's: the frame lives no longer than the fixture.
    RenderFrame Frame(int w, int h) {
        RenderFrame frame;
        host.Step(0);
        host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
        frame.ui.cmds.clear();
        return frame;
    }

    std::unique_ptr<GlContext> gl_;
    Renderer renderer;
    harness::HarnessHost host;
};

TEST_P(SceneViewport, TheViewIsDrawnInItsPlaceAndNothingBesideIt) {
    const int vw = kW / 2, vh = kH / 2;
    RenderFrame frame = Frame(vw, vh);

    // A window the view's size draws in the lower left corner of this one.
    renderer.Draw(frame, vw, vh);
    const std::vector<unsigned char> alone = Region(ReadBackBuffer(kW, kH), 0, 0, vw, vh);
    ASSERT_GT(LitPixels(alone), vw * vh / 2);

    // The view a quarter of the way in from the top left (window pixels, y down).
    frame.sceneViewport = {kW / 4.0f, kH / 4.0f, static_cast<float>(vw), static_cast<float>(vh)};
    renderer.Draw(frame, kW, kH);
    const std::vector<unsigned char> all = ReadBackBuffer(kW, kH);
    EXPECT_LT(MeanDifference(Region(all, kW / 4, kH / 4, vw, vh), alone), 1.0);
    EXPECT_EQ(LitPixels(Region(all, 0, 0, kW, kH / 4)), 0);                // below it
    EXPECT_EQ(LitPixels(Region(all, 0, kH * 3 / 4, kW, kH / 4)), 0);       // above it
    EXPECT_EQ(LitPixels(Region(all, 0, kH / 4, kW / 4, vh)), 0);           // left of it
    EXPECT_EQ(LitPixels(Region(all, kW * 3 / 4, kH / 4, kW / 4, vh)), 0);  // right of it
}

TEST_P(SceneViewport, ATopShareDrawsTheTopOfTheTallerView) {
    RenderFrame frame = Frame(kW, kH);
    renderer.Draw(frame, kW, kH);
    const std::vector<unsigned char> whole = ReadBackBuffer(kW, kH);

    // The top 60 % of that view, in a window that tall.
    const int top = kH * 6 / 10;
    frame.sceneTopShare = 0.6f;
    renderer.Draw(frame, kW, top);
    const std::vector<unsigned char> part = Region(ReadBackBuffer(kW, kH), 0, 0, kW, top);
    EXPECT_LT(MeanDifference(part, Region(whole, 0, kH - top, kW, top)), 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SceneViewport,
    ::testing::Values(Form{GlContext::Core33, QualityLevel::High, "Core33High"},
                      Form{GlContext::Core33, QualityLevel::Low, "Core33Low"},
                      Form{GlContext::Es3, QualityLevel::High, "Es3High"},
                      Form{GlContext::Es3, QualityLevel::Low, "Es3Low"}),
    [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace openhouse
