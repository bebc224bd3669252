// The still list: a set that holds still is handed over once and kept, what moves comes with
// each frame, and every change to what a still renderer draws renews the list.
#include "platform/scene/still_items.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scene/frame_change.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/services/input.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

constexpr Vec2 kWindow{540, 960};

class StillSet : public ::testing::Test {
protected:
    void SetUp() override {
        Scene& s = f.CodeScene();
        for (int i = 0; i < 3; ++i) {
            GameObject* go = s.CreateObject("Box" + std::to_string(i));
            go->transform().localPosition = {static_cast<float>(i) * 2, 0, 0};
            boxes[i] = go->AddComponent<MeshRenderer>();
            boxes[i]->color = Color{0.2f * static_cast<float>(i), 0.5f, 0.5f, 1};
        }
    }
    // One frame in the window loop's order; the frame's digest as the loop judges it.
    uint64_t Frame() {
        f.engine->BeforeInput();
        Input::BeginFrame();
        f.engine->Step(kHeadlessFrameSeconds);
        f.engine->BuildRenderFrame(frame, kWindow);
        const uint64_t digest = FrameDigest(frame, {540, 960, false, {}, 0});
        f.engine->EndOfFrame();
        return digest;
    }
    size_t StillCount() const { return frame.still ? frame.still->items.size() : 0; }
    uint64_t Version() const { return frame.still ? frame.still->version : 0; }

    testing::EngineFixture f;
    MeshRenderer* boxes[3] = {};
    RenderFrame frame;
};

TEST_F(StillSet, AFreshSetIsStillAtOnceAndKeptWhileNothingMoves) {
    const uint64_t first = Frame();
    ASSERT_NE(frame.still, nullptr);
    EXPECT_EQ(StillCount(), 3u);
    EXPECT_TRUE(frame.items.empty());
    const uint64_t version = Version();
    EXPECT_NE(version, 0u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Frame(), first) << "frame " << i;
        EXPECT_EQ(Version(), version);
    }
    // The kept items are what the renderers draw.
    EXPECT_EQ(frame.still->items[2].world.m[12], 4.0f);
    EXPECT_EQ(frame.still->items[1].material->color, boxes[1]->color);
}

TEST_F(StillSet, AMoverLeavesAtOnceAndComesBackAfterHoldingStill) {
    Frame();
    const uint64_t before = Version();
    GameObject* mover = boxes[1]->gameObject();
    for (int i = 0; i < 10; ++i) {
        mover->transform().localPosition.y = 0.1f * static_cast<float>(i + 1);
        Frame();
        ASSERT_EQ(frame.items.size(), 1u) << "frame " << i;
        EXPECT_EQ(frame.items[0].world.m[13], 0.1f * static_cast<float>(i + 1));
        EXPECT_EQ(StillCount(), 2u);
    }
    const uint64_t whileMoving = Version();
    EXPECT_NE(whileMoving, before) << "it left the list";
    // Standing again: drawn with the frame until it has held still long enough.
    for (uint32_t i = 1; i < StillList::kStillFrames; ++i) {
        Frame();
        EXPECT_EQ(frame.items.size(), 1u) << "quiet frame " << i;
        EXPECT_EQ(Version(), whileMoving) << "quiet frame " << i;
    }
    Frame();
    EXPECT_TRUE(frame.items.empty());
    EXPECT_EQ(StillCount(), 3u);
    EXPECT_NE(Version(), whileMoving) << "it joined again";
}

// Whatever changes in what a still renderer draws renews the list at once, and the next frame
// looks different; the list then holds the other two only, as they are.
struct Change {
    const char* name;
    void (*apply)(MeshRenderer*);
};

class StillSetChange : public StillSet, public ::testing::WithParamInterface<Change> {};

TEST_P(StillSetChange, RenewsTheListAtOnce) {
    const uint64_t steady = Frame();
    Frame();
    const uint64_t version = Version();
    const Material* changed = &boxes[0]->DrawMaterial();
    GetParam().apply(boxes[0]);
    Frame();  // a destroyed object goes at the end of this frame
    const uint64_t after = Frame();
    EXPECT_NE(Version(), version);
    EXPECT_NE(after, steady);
    ASSERT_EQ(StillCount(), 2u);
    for (const DrawItem& item : frame.still->items) EXPECT_NE(item.material, changed);
    EXPECT_EQ(frame.still->items[0].world.m[12], 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StillSetChange,
    ::testing::Values(
        Change{"Moves", [](MeshRenderer* r) { r->gameObject()->transform().localPosition.z = 1; }},
        Change{"IsResized",
               [](MeshRenderer* r) {
                   r->size = {2, 1, 1};
               }},
        Change{"ChangesShape", [](MeshRenderer* r) { r->shape = PrimitiveShape::Sphere; }},
        // The same material, changed where it lives.
        Change{"ChangesColour",
               [](MeshRenderer* r) {
                   r->color = Color{1, 0, 0, 1};
               }},
        Change{"IsHidden", [](MeshRenderer* r) { r->gameObject()->SetActive(false); }},
        Change{"IsDestroyed", [](MeshRenderer* r) { Destroy(r->gameObject()); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace openhouse
