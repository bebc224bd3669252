// The developer overlay's object report and picking.
#include "platform/engine/debug_view.h"

#include <gtest/gtest.h>

#include "platform/scene/mesh_renderer.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

MeshRenderer* Prop(Scene& scene, const char* id, PrimitiveShape shape, Vec3 at, Vec3 size) {
    GameObject* go = scene.CreateObject(id);
    go->id = id;
    go->transform().localPosition = at;
    auto* r = go->AddComponent<MeshRenderer>();
    r->shape = shape;
    r->size = size;
    return r;
}

TEST(DebugViewPick, NearestShapeUnderThePointerWins) {
    testing::EngineFixture f;
    Scene& scene = f.CodeScene();
    // A customer-sized box standing on a large floor, seen from straight above.
    Prop(scene, "floor", PrimitiveShape::Plane, {0, 0, 0}, {12, 1, 12});
    Prop(scene, "customer", PrimitiveShape::Box, {0, 1, 0}, {0.5f, 2, 0.5f});
    Prop(scene, "lamp", PrimitiveShape::Box, {4, 1, 0}, {0.3f, 2, 0.3f});
    RenderView view;
    view.position = {0, 10, 0};
    view.rotation = Quat::Euler(90, 0, 0);  // looking down
    view.fieldOfViewDeg = 60;
    Vec2 window{100, 100};
    GameObject* centre = DebugView::Pick({50, 50}, window, view);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->id, "customer");
    GameObject* aside = DebugView::Pick({60, 50}, window, view);
    ASSERT_NE(aside, nullptr);
    EXPECT_EQ(aside->id, "floor");  // beside the customer only the floor is under the pointer
    EXPECT_EQ(DebugView::Pick({99, 2}, window, {}), nullptr);  // looking along +z at nothing

    // A page of a wide window: the view fills x 200..300 of it and shows the top half of a
    // 100 x 100 view, so that view's centre lies on the page's bottom edge.
    const UIRectF page{200, 0, 100, 50};
    GameObject* onPage = DebugView::Pick({250, 49.5f}, page, 0.5f, view);
    ASSERT_NE(onPage, nullptr);
    EXPECT_EQ(onPage->id, "customer");
    GameObject* above = DebugView::Pick({250, 25}, page, 0.5f, view);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->id, "floor");
}

TEST(DebugViewDescribe, ListsComponentsWithTheirAuthoredValues) {
    testing::EngineFixture f;
    MeshRenderer* r =
        Prop(f.CodeScene(), "roof", PrimitiveShape::GableRoof, {1, 2, 3}, {4, 1.5f, 5});
    std::string text = DebugView::Describe(r->gameObject());
    EXPECT_NE(text.find("MeshRenderer"), std::string::npos) << text;
    EXPECT_NE(text.find("shape: \"GableRoof\""), std::string::npos) << text;
    EXPECT_NE(text.find("size: [4, 1.5, 5]"), std::string::npos) << text;
    EXPECT_EQ(DebugView::Describe(nullptr), "(nothing picked)\n");
}

}  // namespace
}  // namespace openhouse
