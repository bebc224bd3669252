// Blend-shape meshes: their load-time checks, the weights and the CPU deformation.
#include "platform/scene/skinned_mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// The quoted names are the keys that authored files use, looked up by text when a file is
// compiled. Renaming a C++ member leaves the data alone; renaming a quoted name makes existing
// files fail with an unknown field.
OPENHOUSE_REGISTER_RECORD(BlendShape) {
    r.Field("name", &BlendShape::name);
    r.Field("deltas", &BlendShape::deltas);
}

OPENHOUSE_REGISTER(BlendShapeMesh, Asset) {
    r.Field("vertices", &BlendShapeMesh::vertices).NonEmpty();
    r.Field("triangles", &BlendShapeMesh::triangles).NonEmpty();
    r.Field("shapes", &BlendShapeMesh::shapes);
}

OPENHOUSE_REGISTER(SkinnedMeshRenderer, Component) {
    r.Field("mesh", &SkinnedMeshRenderer::mesh).Required();
    r.Field("size", &SkinnedMeshRenderer::size);
    r.Field("offset", &SkinnedMeshRenderer::offset);
    r.Field("rotation", &SkinnedMeshRenderer::rotation);
    r.Field("color", &SkinnedMeshRenderer::color);
    r.Field("sharedMaterials", &SkinnedMeshRenderer::sharedMaterials);
    r.Field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights);
}

namespace {
constexpr float kMaxWeight = 100;  // percent

// Counts from 1, so no renderer gets id 0. The counter is a plain static without a lock, so
// renderers have to be made on one thread.
uint64_t NextGeometryId() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

void BlendShapeMesh::CheckLoaded(std::vector<AssetFault>& faults) const {
    // 16-bit indices, as the renderer draws them.
    if (vertices.size() > std::numeric_limits<uint16_t>::max())
        faults.push_back({"/vertices", "expected at most 65535 vertices"});
    if (triangles.size() % 3 != 0)
        faults.push_back(
            {"/triangles", "expected three vertex indices per triangle (a multiple of 3)"});
    // Rebuild indexes the vertices with these numbers and has no check of its own, so an index
    // outside the list has to be caught here.
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices.size()) {
            faults.push_back(
                {"/triangles/" + std::to_string(i),
                 "expected a vertex index from 0 to " + std::to_string(vertices.size() - 1)});
            break;  // one is enough to point the designer at the list
        }
    }
    for (size_t s = 0; s < shapes.size(); ++s) {
        const std::string at = "/shapes/" + std::to_string(s);
        if (shapes[s].name.empty()) faults.push_back({at + "/name", "expected a shape name"});
        // Looks back at earlier shapes only, so the fault lands on the later one: the names A, B,
        // A give one fault, at /shapes/2/name.
        for (size_t t = 0; t < s; ++t)
            if (!shapes[s].name.empty() && shapes[t].name == shapes[s].name)
                faults.push_back(
                    {at + "/name", "expected a shape name not used before in this mesh"});
        if (shapes[s].deltas.size() != vertices.size())
            faults.push_back({at + "/deltas", "expected one delta per vertex (" +
                                                  std::to_string(vertices.size()) + "), found " +
                                                  std::to_string(shapes[s].deltas.size())});
    }
}

int32_t BlendShapeMesh::FindShape(const std::string& name) const {
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

SkinnedMeshRenderer::SkinnedMeshRenderer() {
    geometry_.id = NextGeometryId();
}

// Without a mesh the count is 0, so SetBlendShapeWeight then refuses every index.
int32_t SkinnedMeshRenderer::BlendShapeCount() const {
    const BlendShapeMesh* m = mesh.Get();
    return m ? static_cast<int32_t>(m->shapes.size()) : 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float weight) {
    if (index < 0 || index >= BlendShapeCount()) {
        if (!reportedRange_) {
            reportedRange_ = true;
            const GameObject* go = gameObject();
            Log::Error("SkinnedMeshRenderer on '" + (go ? go->name : std::string("?")) +
                       "': no blend shape " + std::to_string(index) + " (the mesh has " +
                       std::to_string(BlendShapeCount()) + ")");
        }
        return;
    }
    // The authored list may be shorter than the mesh's shapes. It grows just far enough, filled
    // with 0: setting index 2 on an empty list leaves three entries, the first two 0.
    if (blendShapeWeights.size() <= static_cast<size_t>(index))
        blendShapeWeights.resize(static_cast<size_t>(index) + 1, 0.0f);
    // NaN would poison every vertex; it reads as no shape at all.
    blendShapeWeights[static_cast<size_t>(index)] =
        std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, kMaxWeight);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= blendShapeWeights.size()) return 0;
    return blendShapeWeights[static_cast<size_t>(index)];
}

const MeshGeometry* SkinnedMeshRenderer::Geometry() {
    const BlendShapeMesh* m = mesh.Get();
    if (!m) return nullptr;
    // The weight lists are compared in full, so weights written straight into the public field are
    // noticed too. Of the mesh only the pointer is compared: changing the same asset's vertices in
    // place triggers no rebuild.
    if (m != builtFor_ || builtWeights_ != blendShapeWeights) Rebuild(*m);
    return &geometry_;
}

void SkinnedMeshRenderer::Rebuild(const BlendShapeMesh& m) {
    builtFor_ = &m;
    builtWeights_ = blendShapeWeights;
    auto& out = geometry_.vertices;
    out.resize(m.vertices.size());
    // Each rebuild starts again from the base, so displacements don't pile up between calls. The
    // normals start at zero because the triangle loop below sums into them.
    for (size_t v = 0; v < m.vertices.size(); ++v) out[v] = {m.vertices[v], {}, {}};
    for (size_t s = 0; s < m.shapes.size() && s < blendShapeWeights.size(); ++s) {
        // Authored weights don't pass through the setter, so they are clamped here as well. A
        // weight of 50 becomes the factor 0.5.
        const float w = std::clamp(blendShapeWeights[s], 0.0f, kMaxWeight) / kMaxWeight;
        // A shape whose delta count differs from the vertex count is left out whole; indexing a
        // shorter list would read past its end.
        if (w == 0 || m.shapes[s].deltas.size() != out.size()) continue;
        for (size_t v = 0; v < out.size(); ++v) out[v].position += m.shapes[s].deltas[v] * w;
    }
    // Drops a trailing incomplete triangle: of 8 indices the first 6 are kept.
    geometry_.indices.assign(m.triangles.begin(), m.triangles.end() - m.triangles.size() % 3);
    // Smooth normals from the deformed triangles: area-weighted face normals per vertex.
    for (size_t i = 0; i + 2 < geometry_.indices.size(); i += 3) {
        MeshVertex& a = out[geometry_.indices[i]];
        MeshVertex& b = out[geometry_.indices[i + 1]];
        MeshVertex& c = out[geometry_.indices[i + 2]];
        // The cross product is as long as twice the triangle's area and is added unnormalised,
        // which gives the weighting: a right triangle with legs of 1 adds length 1, one with legs
        // of 2 adds length 4.
        const Vec3 n = Cross(b.position - a.position, c.position - a.position);
        a.normal += n, b.normal += n, c.normal += n;
    }
    float radius = 0;
    for (MeshVertex& v : out) {
        const Vec3 n = v.normal.Normalized();
        // A vertex that no triangle uses, or whose face normals cancel out, has no direction of
        // its own and points up instead.
        v.normal = n.Length() > 0 ? n : Vec3::Up();
        radius = std::max(radius, v.position.Length());
    }
    geometry_.radius = radius;
    // The id stays the same for the renderer's life; the revision is what tells one deformation
    // from the next.
    ++geometry_.revision;
}

const Material& SkinnedMeshRenderer::DrawMaterial() {
    return FirstLiveMaterial(sharedMaterials, color, own_);
}

}  // namespace openhouse
