// Drawn things: materials, primitive mesh renderers and the sun.
//
//   auto* r = go->AddComponent<MeshRenderer>();
//   r->shape = PrimitiveShape::GableRoof;  r->size = {4, 1.5f, 5};
//   r->sharedMaterials = {roofTiles};      // read and write the list to swap looks
//
// A renderer draws one unit primitive (render_frame.h) scaled by `size`, moved by `offset`
// and turned by `rotation` in its object's space, so the size never scales the children. With
// no material it uses its own `color`. Only renderers of active objects that are enabled draw.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

OPENHOUSE_DECLARE_ENUM(PrimitiveShape)

class MaterialAsset final : public Asset {
    OPENHOUSE_TYPE(MaterialAsset)
public:
    Color color = Color::White();
    std::string picture;  // below data/
    bool unlit = false;
    void OnAfterLoad() override { Sync(); }
    void Sync() {
        render.id = assetId;
        render.color = color;
        render.picture = picture;
        render.unlit = unlit;
    }
    Material render;
};

// The first live material of a renderer's list, else `own` painted in the renderer's colour.
const Material& FirstLiveMaterial(const std::vector<Handle<MaterialAsset>>& materials, Color color,
                                  Material& own);

class MeshRenderer final : public Component {
    OPENHOUSE_TYPE(MeshRenderer)
public:
    PrimitiveShape shape = PrimitiveShape::Box;
    Vec3 size = Vec3::One();
    Vec3 offset;
    Quat rotation;
    Color color = Color::White();
    std::vector<Handle<MaterialAsset>> sharedMaterials;
    // The material drawn: the first live shared material, else the renderer's own colour.
    const Material& DrawMaterial();
    // The object's world matrix times this renderer's offset, rotation and size: kept while
    // neither the object's pose nor those fields changed.
    const Mat4& DrawMatrix();
    // Renewed (unique over the process) whenever DrawMatrix() came out anew; 0 before it was
    // first asked.
    uint64_t DrawStamp() const { return drawStamp_; }

    // What the engine's still list (still_items.h) saw this renderer draw last, and since when.
    struct StillNote {
        uint64_t drawStamp = 0;  // 0: never seen
        const Material* material = nullptr;
        PrimitiveShape shape = PrimitiveShape::Box;
        Color color;  // the material's look, which may change where the material lives
        std::string picture;
        bool unlit = false;
        uint32_t quietFrames = 0;  // frames drawn the same since the last change
        uint64_t listVersion = 0;  // the list it is in (StillItems::version), 0 for none
    };
    StillNote stillNote;

private:
    Material own_;
    uint64_t drawStamp_ = 0;
    uint64_t drawFromStamp_ = 0;
    Vec3 drawFromOffset_, drawFromSize_;
    Quat drawFromRotation_;
    Mat4 draw_;
};

class DirectionalLight final : public Component {
    OPENHOUSE_TYPE(DirectionalLight)
public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    Color ambient{0.45f, 0.48f, 0.55f, 1};
};

}  // namespace openhouse
