// Primitive meshes: sizes, closed outward-wound surfaces, unit normals, flat or smooth sides.
#include "platform/render/primitive_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace openhouse {
namespace {

struct ShapeCase {
    const char* name;
    PrimitiveShape shape;
    Vec3 min, max;  // the documented bounds of the unit shape
    float volume;   // of the ideal shape; 0 for the open plane
    bool flat;      // every triangle's normals equal its face normal
};

const ShapeCase kShapes[] = {
    {"Box", PrimitiveShape::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f, true},
    {"GableRoof", PrimitiveShape::GableRoof, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.5f, true},
    {"Cylinder",
     PrimitiveShape::Cylinder,
     {-0.5f, -0.5f, -0.5f},
     {0.5f, 0.5f, 0.5f},
     kPi * 0.25f,
     false},
    {"Sphere", PrimitiveShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6, false},
    {"Capsule",
     PrimitiveShape::Capsule,
     {-0.5f, -1, -0.5f},
     {0.5f, 1, 0.5f},
     kPi * 0.25f + kPi / 6,
     false},
    {"Plane", PrimitiveShape::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 0, true},
    {"Cone",
     PrimitiveShape::Cone,
     {-0.5f, -0.5f, -0.5f},
     {0.5f, 0.5f, 0.5f},
     kPi * 0.25f / 3,
     false},
};

// Named by its shape, so test lists and failures read the same on every run.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimitiveMeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitiveMeshShapes, FillTheirDocumentedBoundsWithUnitNormals) {
    const ShapeCase& c = GetParam();
    MeshData m = BuildPrimitiveMesh(c.shape);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-5f);
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
        EXPECT_GE(v.uv.y, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    const float eps = 1e-5f;
    EXPECT_NEAR(lo.x, c.min.x, eps);
    EXPECT_NEAR(lo.y, c.min.y, eps);
    EXPECT_NEAR(lo.z, c.min.z, 0.02f);  // round shapes touch -z between two segments
    EXPECT_NEAR(hi.x, c.max.x, eps);
    EXPECT_NEAR(hi.y, c.max.y, eps);
    EXPECT_NEAR(hi.z, c.max.z, 0.02f);
}

TEST_P(PrimitiveMeshShapes, AreClosedAndWoundOutward) {
    const ShapeCase& c = GetParam();
    MeshData m = BuildPrimitiveMesh(c.shape);
    // Divergence theorem: a closed, outward-wound mesh encloses a positive volume equal to the
    // shape's (less a little for the faceted round sides).
    float volume = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& v = m.vertices[m.indices[t + 2]];
        Vec3 face = Cross(b.position - a.position, v.position - a.position);
        EXPECT_GT(Dot(face, a.normal + b.normal + v.normal), 0) << "triangle " << t / 3;
        if (c.flat) {
            Vec3 n = face.Normalized();
            for (const MeshVertex* p : {&a, &b, &v}) EXPECT_NEAR(Dot(n, p->normal), 1.0f, 1e-4f);
        }
        volume += Dot(a.position, Cross(b.position, v.position)) / 6;
    }
    if (c.volume > 0) {
        EXPECT_LT(volume, c.volume * 1.001f);
        EXPECT_GT(volume, c.volume * 0.95f);
    } else {
        EXPECT_NEAR(volume, 0, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveMeshShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(PrimitiveMesh, RoundSidesAreSmooth) {
    // On the sphere every normal points away from the centre; on the cylinder's side it is
    // horizontal and radial.
    for (const MeshVertex& v : BuildPrimitiveMesh(PrimitiveShape::Sphere).vertices)
        EXPECT_NEAR(Dot(v.normal, v.position.Normalized()), 1.0f, 1e-4f);
    int side = 0;
    for (const MeshVertex& v : BuildPrimitiveMesh(PrimitiveShape::Cylinder).vertices) {
        if (std::fabs(v.normal.y) > 1e-6f) continue;
        ++side;
        EXPECT_NEAR(Dot(v.normal, Vec3{v.position.x, 0, v.position.z}.Normalized()), 1.0f, 1e-4f);
    }
    EXPECT_GT(side, 8);
}

TEST(PrimitiveMesh, ShapesStayLowPoly) {
    size_t triangles = 0;
    for (int s = 0; s < kPrimitiveShapeCount; ++s)
        triangles += BuildPrimitiveMesh(static_cast<PrimitiveShape>(s)).indices.size() / 3;
    EXPECT_LT(triangles, 3000u);  // a street of houses stays cheap for a phone
    EXPECT_EQ(BuildPrimitiveMesh(PrimitiveShape::Box).indices.size(), 36u);
    EXPECT_EQ(BuildPrimitiveMesh(PrimitiveShape::GableRoof).indices.size(), 24u);
}

}  // namespace
}  // namespace openhouse
