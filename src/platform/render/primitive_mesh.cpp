// CPU generation of the primitive shapes' meshes.
#include "platform/render/primitive_mesh.h"

#include <algorithm>

namespace openhouse {
namespace {

// Segment counts of the round shapes at full detail; the far detail halves each.
constexpr int kRoundSegments = 20;   // around the y axis
constexpr int kSphereRings = 12;     // pole to pole
constexpr int kCapsuleCapRings = 6;  // pole to equator, per end

class MeshBuilder {
public:
    MeshBuilder(MeshData& mesh, MeshDetail detail)
        : mesh_(mesh), halve_(detail == MeshDetail::Far ? 2 : 1) {}
    int Segments() const { return kRoundSegments / halve_; }
    int Rings(int full) const { return std::max(1, full / halve_); }

    uint16_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
        mesh_.vertices.push_back({p, n.Normalized(), uv});
        return static_cast<uint16_t>(mesh_.vertices.size() - 1);
    }

    // Adds a triangle facing the way its vertex normals point; slivers at poles are dropped.
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const MeshVertex& va = mesh_.vertices[a];
        const MeshVertex& vb = mesh_.vertices[b];
        const MeshVertex& vc = mesh_.vertices[c];
        Vec3 face = Cross(vb.position - va.position, vc.position - va.position);
        if (face.Length() < 1e-9f) return;
        if (Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }

    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A flat quad from four corners given in order around its edge.
    void FlatQuad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 normal) {
        uint16_t a = Vertex(p0, normal, {0, 0}), b = Vertex(p1, normal, {1, 0});
        uint16_t c = Vertex(p2, normal, {1, 1}), d = Vertex(p3, normal, {0, 1});
        Quad(a, b, c, d);
    }

    // A flat disc (a cap) of radius r at height y facing `up` or down.
    void Disc(float y, float r, bool up) {
        Vec3 n{0, up ? 1.0f : -1.0f, 0};
        uint16_t centre = Vertex({0, y, 0}, n, {0.5f, 0.5f});
        const int segments = Segments();
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            float cx = std::cos(a), sz = std::sin(a);
            uint16_t v = Vertex({cx * r, y, sz * r}, n, {0.5f + cx * 0.5f, 0.5f + sz * 0.5f});
            if (i > 0) Triangle(centre, static_cast<uint16_t>(v - 1), v);
        }
    }

    // Rings of a surface of revolution: profile(t) gives (radius, y, normal radial, normal y)
    // for t in [0, 1]; neighbouring rings are stitched with smooth normals.
    template <typename Profile>
    void Revolve(int rings, Profile profile, float v0, float v1) {
        uint16_t base = static_cast<uint16_t>(mesh_.vertices.size());
        const int segments = Segments();
        for (int j = 0; j <= rings; ++j) {
            float t = static_cast<float>(j) / rings;
            float radius, y, nr, ny;
            profile(t, radius, y, nr, ny);
            for (int i = 0; i <= segments; ++i) {
                float u = static_cast<float>(i) / static_cast<float>(segments);
                float a = 2 * kPi * u;
                float cx = std::cos(a), sz = std::sin(a);
                Vertex({cx * radius, y, sz * radius}, {cx * nr, ny, sz * nr}, {u, Lerp(v0, v1, t)});
            }
        }
        const int stride = segments + 1;
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < segments; ++i) {
                auto at = [&](int jj, int ii) {
                    return static_cast<uint16_t>(base + jj * stride + ii);
                };
                Quad(at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
            }
    }

private:
    MeshData& mesh_;
    int halve_;
};

void BuildBox(MeshBuilder& b) {
    const float h = 0.5f;
    // Each face: four corners around it, and its outward normal.
    b.FlatQuad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.FlatQuad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    b.FlatQuad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    b.FlatQuad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    b.FlatQuad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    b.FlatQuad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
}

void BuildGableRoof(MeshBuilder& b) {
    const float h = 0.5f;
    // Slopes rise from the eaves at z = +-0.5 to the ridge at z = 0, y = +0.5.
    Vec3 frontN = Vec3{0, 0.5f, 1}.Normalized();
    Vec3 backN = Vec3{0, 0.5f, -1}.Normalized();
    b.FlatQuad({-h, -h, h}, {h, -h, h}, {h, h, 0}, {-h, h, 0}, frontN);
    b.FlatQuad({h, -h, -h}, {-h, -h, -h}, {-h, h, 0}, {h, h, 0}, backN);
    for (float x : {-h, h}) {
        Vec3 n{x > 0 ? 1.0f : -1.0f, 0, 0};
        uint16_t p = b.Vertex({x, -h, -h}, n, {0, 0});
        uint16_t q = b.Vertex({x, -h, h}, n, {1, 0});
        uint16_t r = b.Vertex({x, h, 0}, n, {0.5f, 1});
        b.Triangle(p, q, r);
    }
    b.FlatQuad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
}

void BuildPlane(MeshBuilder& b) {
    const float h = 0.5f;
    b.FlatQuad({-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 1, 0});
}

void BuildCylinder(MeshBuilder& b) {
    b.Revolve(
        1,
        [](float t, float& r, float& y, float& nr, float& ny) {
            r = 0.5f, y = t - 0.5f, nr = 1, ny = 0;
        },
        0, 1);
    b.Disc(0.5f, 0.5f, true);
    b.Disc(-0.5f, 0.5f, false);
}

void BuildSphere(MeshBuilder& b) {
    b.Revolve(
        b.Rings(kSphereRings),
        [](float t, float& r, float& y, float& nr, float& ny) {
            float phi = kPi * (t - 0.5f);  // -90 .. 90 degrees of latitude
            nr = std::cos(phi), ny = std::sin(phi);
            r = 0.5f * nr, y = 0.5f * ny;
        },
        0, 1);
}

void BuildCapsule(MeshBuilder& b) {
    // Bottom cap, straight side, top cap; v runs 0..1 over the whole height of 2.
    auto cap = [](float sign, float centreY) {
        return [sign, centreY](float t, float& r, float& y, float& nr, float& ny) {
            float phi = 0.5f * kPi * (sign < 0 ? t - 1 : t);  // -90..0 below, 0..90 above
            nr = std::cos(phi), ny = std::sin(phi);
            r = 0.5f * nr, y = centreY + 0.5f * ny;
        };
    };
    b.Revolve(b.Rings(kCapsuleCapRings), cap(-1, -0.5f), 0, 0.25f);
    b.Revolve(
        1,
        [](float t, float& r, float& y, float& nr, float& ny) {
            r = 0.5f, y = t - 0.5f, nr = 1, ny = 0;
        },
        0.25f, 0.75f);
    b.Revolve(b.Rings(kCapsuleCapRings), cap(1, 0.5f), 0.75f, 1);
}

void BuildCone(MeshBuilder& b) {
    // Slope normal of a cone of radius 0.5 and height 1: (1, 0.5) in (radial, y), normalised.
    const float len = std::sqrt(1.25f);
    b.Revolve(
        1,
        [len](float t, float& r, float& y, float& nr, float& ny) {
            r = 0.5f * (1 - t), y = t - 0.5f, nr = 1 / len, ny = 0.5f / len;
        },
        0, 1);
    b.Disc(-0.5f, 0.5f, false);
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveShape shape, MeshDetail detail) {
    MeshData mesh;
    MeshBuilder b(mesh, detail);
    switch (shape) {
        case PrimitiveShape::Box:
            BuildBox(b);
            break;
        case PrimitiveShape::GableRoof:
            BuildGableRoof(b);
            break;
        case PrimitiveShape::Cylinder:
            BuildCylinder(b);
            break;
        case PrimitiveShape::Sphere:
            BuildSphere(b);
            break;
        case PrimitiveShape::Capsule:
            BuildCapsule(b);
            break;
        case PrimitiveShape::Plane:
            BuildPlane(b);
            break;
        case PrimitiveShape::Cone:
            BuildCone(b);
            break;
    }
    return mesh;
}

}  // namespace openhouse
