// Meshes with blend shapes (morph targets) and the renderer that draws one with its weights.
//
//   auto* mouth = go->AddComponent<SkinnedMeshRenderer>();
//   mouth->mesh = Assets::Find<BlendShapeMesh>("assets/meshes/mouth");
//   mouth->SetBlendShapeWeight(0, 100);   // the first shape in full: the mouth smiles
//
// A BlendShapeMesh is a data asset (data/assets/**, type "BlendShapeMesh"): base vertices,
// triangles and named shapes, each a displacement of every vertex. Like the primitives it is
// unit-sized; the renderer scales it by `size`, moves it by `offset` and turns it by
// `rotation` in its object's space. Weights are percent (0: the base, 100: the whole shape),
// clamped to 0..100, and add up; the renderer applies them on the CPU when they changed and
// recomputes smooth normals, so an unchanged face costs nothing. There are no bones: "skinned"
// names what the scene expects of a face, not a skeleton. Meshes cast no shadow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

struct BlendShape {
    OPENHOUSE_RECORD(BlendShape)
    std::string name;
    std::vector<Vec3> deltas;  // one per base vertex, unit-mesh units at weight 100
};

class BlendShapeMesh final : public Asset {
    OPENHOUSE_TYPE(BlendShapeMesh)
public:
    std::vector<Vec3> vertices;
    std::vector<int32_t> triangles;  // three vertex indices each, Cross(b - a, c - a) outwards
    std::vector<BlendShape> shapes;

    void CheckLoaded(std::vector<AssetFault>& faults) const override;
    int32_t FindShape(const std::string& name) const;  // -1 when absent
};

class SkinnedMeshRenderer final : public Component {
    OPENHOUSE_TYPE(SkinnedMeshRenderer)
public:
    SkinnedMeshRenderer();

    Handle<BlendShapeMesh> mesh;  // authored, required
    Vec3 size = Vec3::One();
    Vec3 offset;
    Quat rotation;
    Color color = Color::White();
    std::vector<Handle<MaterialAsset>> sharedMaterials;
    std::vector<float> blendShapeWeights;  // authored starting weights, percent, by shape index

    int32_t BlendShapeCount() const;
    // Out-of-range indices log an error once per renderer and change nothing.
    void SetBlendShapeWeight(int32_t index, float weight);
    float GetBlendShapeWeight(int32_t index) const;

    // The deformed unit mesh, rebuilt only when the mesh or a weight changed; null without mesh.
    const MeshGeometry* Geometry();
    Mat4 LocalMatrix() const { return Mat4::TRS(offset, rotation, size); }
    const Material& DrawMaterial();

private:
    void Rebuild(const BlendShapeMesh& m);
    MeshGeometry geometry_;
    const BlendShapeMesh* builtFor_ = nullptr;
    std::vector<float> builtWeights_;
    bool reportedRange_ = false;
    Material own_;
};

}  // namespace openhouse
