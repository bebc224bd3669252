// The still items' kept picture and the baked shadows against the whole scene drawn afresh: a
// customer who moves over a copy of the set, and a camera that moves over shadows baked from
// another camera, give the picture a fresh renderer draws of the same frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "render/gl_context.h"

namespace openhouse {
namespace {

constexpr int kW = 270, kH = 480;

// The drawing tests' house on a lawn as a still set, and a customer (two capsules and a head)
// in front of it who moves: their shadow falls on the path and the lawn, the see-through ball
// is drawn over both.
struct Street {
    Material lawn{"lawn", {0.56f, 0.80f, 0.42f, 1}, "", false};
    Material path{"path", {0.86f, 0.82f, 0.74f, 1}, "", false};
    Material walls{"walls", {0.98f, 0.93f, 0.84f, 1}, "", false};
    Material roof{"roof", {0.87f, 0.40f, 0.33f, 1}, "", false};
    Material leaves{"leaves", {0.36f, 0.68f, 0.36f, 1}, "", false};
    Material trunk{"trunk", {0.55f, 0.38f, 0.26f, 1}, "", false};
    Material window{"window", {0.72f, 0.88f, 1.0f, 1}, "", true};
    Material glass{"glass", {0.6f, 0.8f, 1.0f, 0.45f}, "", false};
    Material coat{"coat", {0.35f, 0.55f, 0.95f, 1}, "", false};
    Material skin{"skin", {0.93f, 0.76f, 0.62f, 1}, "", false};
    StillItems still;
    RenderFrame frame;

    Street() {
        auto add = [&](PrimitiveShape s, Vec3 p, Vec3 size, const Material& m) {
            still.items.push_back({s, Mat4::TRS(p, Quat{}, size), &m});
        };
        add(PrimitiveShape::Plane, {0, 0, 0}, {40, 1, 40}, lawn);
        add(PrimitiveShape::Plane, {0, 0.01f, -4.5f}, {1.4f, 1, 5}, path);
        add(PrimitiveShape::Box, {0, 1.5f, 0}, {5, 3, 4}, walls);
        add(PrimitiveShape::GableRoof, {0, 3.9f, 0}, {5.6f, 1.8f, 4.6f}, roof);
        add(PrimitiveShape::Box, {-1.6f, 1.8f, -2.02f}, {1.0f, 0.9f, 0.06f}, window);
        add(PrimitiveShape::Cylinder, {4.6f, 0.9f, -0.5f}, {0.4f, 1.8f, 0.4f}, trunk);
        add(PrimitiveShape::Sphere, {4.6f, 2.7f, -0.5f}, {2.4f, 2.4f, 2.4f}, leaves);
        add(PrimitiveShape::Sphere, {-2.6f, 0.6f, -4.0f}, {1.2f, 1.2f, 1.2f}, glass);
        still.version = 1;
        frame.still = &still;
    }
    void Camera(Vec3 at) {
        frame.view.position = at;
        frame.view.rotation = Quat::LookRotation(Vec3{0, 1.4f, -2} - at);
    }
    void Customer(Vec3 feet, float lean) {
        frame.items.clear();
        const Quat tilt = Quat::Euler(0, 0, lean);
        frame.items.push_back({PrimitiveShape::Capsule,
                               Mat4::TRS(feet + Vec3{0, 0.9f, 0}, tilt, {0.6f, 0.45f, 0.5f}),
                               &coat});
        frame.items.push_back({PrimitiveShape::Sphere,
                               Mat4::TRS(feet + Vec3{0, 1.65f, 0}, tilt, {0.4f, 0.4f, 0.4f}),
                               &skin});
    }
};

// Share of pixels whose colour differs by more than `levels` in a channel.
double ShareDiffering(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                      int levels) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])) > levels) {
                ++n;
                break;
            }
    return static_cast<double>(n) / static_cast<double>(a.size() / 4);
}

struct Setup {
    GlContext::Kind kind;
    int samples;
    const char* name;
};

class SceneReuse : public ::testing::TestWithParam<Setup> {};

// What a renderer that has drawn nothing before makes of the frame, every item drawn.
std::vector<unsigned char> DrawnAfresh(const RenderFrame& frame, int samples) {
    Renderer fresh;
    fresh.SetMultisampling(samples);
    fresh.SetSceneReuse(false);
    std::string error;
    EXPECT_TRUE(fresh.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
    fresh.Draw(frame, kW, kH);
    std::vector<unsigned char> px = ReadBackBuffer(kW, kH);
    fresh.Shutdown();
    return px;
}

TEST_P(SceneReuse, CopiedSetAndBakedShadowsLookLikeTheWholeSceneDrawnAfresh) {
    GlContext gl(kW, kH, GetParam().kind);
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    Renderer renderer;
    renderer.SetMultisampling(GetParam().samples);
    std::string error;
    ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
    Street s;
    s.Camera({6.5f, 4.2f, -12.0f});
    s.Customer({1.2f, 0, -5.0f}, 0);
    renderer.Draw(s.frame, kW, kH);
    EXPECT_TRUE(renderer.LastStats().stillRedrawn);
    EXPECT_TRUE(renderer.LastStats().shadowRedrawn);

    struct Step {
        const char* what;
        Vec3 camera, feet;
        float lean;
        bool stillRedrawn;  // false: the kept picture was copied
    };
    const Step steps[] = {
        {"the customer steps aside", {6.5f, 4.2f, -12.0f}, {0.6f, 0, -5.4f}, 8, false},
        {"and leans back", {6.5f, 4.2f, -12.0f}, {0.6f, 0, -5.4f}, -6, false},
        {"the camera swings round", {-5.0f, 3.0f, -11.0f}, {0.2f, 0, -5.0f}, 0, true},
        {"and holds still as the customer moves",
         {-5.0f, 3.0f, -11.0f},
         {0.9f, 0, -4.2f},
         4,
         false},
        // A camera that keeps moving draws the set straight into the frame, and keeps its
        // picture again once it stops.
        {"the camera glides on", {-3.0f, 3.5f, -12.0f}, {0.9f, 0, -4.2f}, 4, true},
        {"and on", {-1.0f, 4.0f, -13.0f}, {0.9f, 0, -4.2f}, 4, true},
        {"and stops", {-1.0f, 4.0f, -13.0f}, {1.1f, 0, -4.4f}, 0, true},
        {"the customer turns to the house", {-1.0f, 4.0f, -13.0f}, {1.1f, 0, -4.4f}, -10, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        s.Camera(step.camera);
        s.Customer(step.feet, step.lean);
        renderer.Draw(s.frame, kW, kH);
        const RenderStats stats = renderer.LastStats();
        EXPECT_EQ(stats.stillRedrawn, step.stillRedrawn);
        EXPECT_FALSE(stats.shadowRedrawn) << "the set's shadows are baked once";
        const std::vector<unsigned char> reused = ReadBackBuffer(kW, kH);
        const std::vector<unsigned char> fresh = DrawnAfresh(s.frame, GetParam().samples);
        // The same picture, up to the rounding of a colour level or two: no pixel further off.
        EXPECT_EQ(ShareDiffering(reused, fresh, 2), 0.0)
            << "share of the pixels off by more than 2 levels";
    }
    renderer.Shutdown();
}

// A street of still houses far longer than the view: the blocks out of view are skipped whole,
// and the picture is the one the houses in view alone make.
TEST(SceneReuseStreet, BlocksOutOfViewAreSkippedAndChangeNothing) {
    GlContext gl(kW, kH);
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    Street near, whole;
    for (Street* s : {&near, &whole}) {
        s->Camera({6.5f, 4.2f, -12.0f});
        s->Customer({1.2f, 0, -5.0f}, 0);
    }
    // A hundred more houses, every 12 metres from 60 m out to 650 m on both sides: far out of
    // the view, and of its shadows.
    for (int i = 0; i < 50; ++i)
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 at{side * (60.0f + 12.0f * static_cast<float>(i)), 1.5f, 0};
            whole.still.items.push_back(
                {PrimitiveShape::Box, Mat4::TRS(at, Quat{}, {5, 3, 4}), &whole.walls});
        }
    std::vector<unsigned char> pictures[2];
    int culled[2] = {};
    for (int k = 0; k < 2; ++k) {
        Renderer renderer;
        renderer.SetMultisampling(0);
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        renderer.Draw((k ? whole : near).frame, kW, kH);
        pictures[k] = ReadBackBuffer(kW, kH);
        culled[k] = renderer.LastStats().culledItems;
        renderer.Shutdown();
    }
    EXPECT_GE(culled[1] - culled[0], 90) << "the far houses are not drawn";
    EXPECT_EQ(ShareDiffering(pictures[0], pictures[1], 2), 0.0);
}

// Mean difference per colour channel, 0..255.
double MeanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size() / 4 * 3);
}

// A street so long that the area's map is coarse: a camera that holds still gets a close-up of
// its shadows, one that moves does not, and neither redraws the area's map. Stopped again, the
// picture is the one a fresh renderer draws; moving, it differs only at the shadows' rims.
TEST(SceneReuseStreet, AStillCameraGetsAFinerCloseUpAndAMovingOneTheAreasMap) {
    GlContext gl(kW, kH);
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    Street s;
    // A row of houses every 8 metres along 140 m: one area.
    for (int i = 1; i <= 9; ++i)
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 at{side * 8.0f * static_cast<float>(i), 1.5f, 0};
            s.still.items.push_back(
                {PrimitiveShape::Box, Mat4::TRS(at, Quat{}, {5, 3, 4}), &s.walls});
        }
    s.Customer({1.2f, 0, -5.0f}, 0);
    Renderer renderer;
    renderer.SetMultisampling(0);
    std::string error;
    ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
    s.Camera({6.5f, 4.2f, -12.0f});
    renderer.Draw(s.frame, kW, kH);
    EXPECT_TRUE(renderer.LastStats().closeShadow) << "the first frame holds still";
    const std::vector<unsigned char> closeUp = ReadBackBuffer(kW, kH);
    s.Camera({6.4f, 4.2f, -12.0f});
    renderer.Draw(s.frame, kW, kH);
    EXPECT_FALSE(renderer.LastStats().closeShadow) << "a moving camera";
    EXPECT_FALSE(renderer.LastStats().shadowRedrawn);
    s.Camera({6.5f, 4.2f, -12.0f});
    renderer.Draw(s.frame, kW, kH);
    const std::vector<unsigned char> moving = ReadBackBuffer(kW, kH);
    renderer.Draw(s.frame, kW, kH);
    const RenderStats stopped = renderer.LastStats();
    EXPECT_TRUE(stopped.closeShadow);
    EXPECT_FALSE(stopped.shadowRedrawn);
    EXPECT_EQ(ShareDiffering(ReadBackBuffer(kW, kH), DrawnAfresh(s.frame, 0), 2), 0.0);
    EXPECT_EQ(ShareDiffering(ReadBackBuffer(kW, kH), closeUp, 2), 0.0);
    // The same shadows, only finer: their rims move by a pixel or two.
    EXPECT_GT(ShareDiffering(moving, closeUp, 2), 0.0);
    EXPECT_LT(MeanDifference(moving, closeUp), 1.0);
    renderer.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Contexts, SceneReuse,
                         ::testing::Values(Setup{GlContext::Core33, 4, "Core33Multisampled"},
                                           Setup{GlContext::Core33, 0, "Core33"},
                                           Setup{GlContext::Es3, 0, "Es3"}),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace openhouse
