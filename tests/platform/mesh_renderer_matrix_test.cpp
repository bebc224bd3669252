// The draw matrix a mesh renderer keeps: it follows its own fields and every pose above it.
#include <gtest/gtest.h>

#include "platform/scene/mesh_renderer.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Changes one field or pose at a time and sends a point through the matrix asked for anew, so a
// stale kept matrix would give the old position.
void ExpectPoint(const Mat4& m, Vec3 local, Vec3 want) {
    const Vec3 got = m.TransformPoint(local);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(MeshRendererDrawMatrix, FollowsItsFieldsAndTheParentsPose) {
    testing::EngineFixture f;
    GameObject* parent = f.CodeScene().CreateObject("Parent");
    GameObject* go = f.CodeScene().CreateObject("Box", parent);
    auto* r = go->AddComponent<MeshRenderer>();
    ExpectPoint(r->DrawMatrix(), {1, 0, 0}, {1, 0, 0});

    r->size = {2, 2, 2};
    ExpectPoint(r->DrawMatrix(), {1, 0, 0}, {2, 0, 0});
    r->offset = {0, 3, 0};
    ExpectPoint(r->DrawMatrix(), {1, 0, 0}, {2, 3, 0});
    r->rotation = Quat::Euler(0, 0, 90);
    // The local origin lands on the offset whatever the rotation, so size and rotation act before
    // the offset.
    ExpectPoint(r->DrawMatrix(), {0, 0, 0}, {0, 3, 0});
    ExpectPoint(r->DrawMatrix(), {1, 0, 0},
                go->TransformPoint({0, 3, 0}) + r->rotation * Vec3{2, 0, 0});
    parent->transform().localPosition = {10, 0, 0};
    ExpectPoint(r->DrawMatrix(), {0, 0, 0}, {10, 3, 0});
    // The object's scale also applies to the renderer's offset, so 3 becomes 1.5, while the
    // parent's 10 is untouched.
    go->transform().localScale = {1, 0.5f, 1};
    ExpectPoint(r->DrawMatrix(), {0, 0, 0}, {10, 1.5f, 0});
}

}  // namespace
}  // namespace openhouse
