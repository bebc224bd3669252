// Registration of the drawn components and the material asset.
#include "platform/scene/mesh_renderer.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Registers the enum names and fields of the drawn components and the material asset, and works
// out what a MeshRenderer draws. DrawMatrix caches its product beside the inputs it came from,
// while DrawMaterial chooses afresh on each call.
OPENHOUSE_REGISTER_ENUM(PrimitiveShape, "PrimitiveShape",
                        {{"Box", 0},
                         {"GableRoof", 1},
                         {"Cylinder", 2},
                         {"Sphere", 3},
                         {"Capsule", 4},
                         {"Plane", 5},
                         {"Cone", 6}})

OPENHOUSE_REGISTER(MaterialAsset, Asset) {
    // These fill the authored fields only; drawing uses `render`, which Sync copies from them
    // after loading, so code that changes them later must call Sync again.
    r.Field("color", &MaterialAsset::color);
    r.Field("picture", &MaterialAsset::picture).PicturePath();
    r.Field("unlit", &MaterialAsset::unlit);
}

OPENHOUSE_REGISTER(MeshRenderer, Component) {
    r.Field("shape", &MeshRenderer::shape);
    r.Field("size", &MeshRenderer::size);
    r.Field("offset", &MeshRenderer::offset);
    r.Field("rotation", &MeshRenderer::rotation);
    r.Field("color", &MeshRenderer::color);
    r.Field("sharedMaterials", &MeshRenderer::sharedMaterials);
}

OPENHOUSE_REGISTER(DirectionalLight, Component) {
    r.Field("color", &DirectionalLight::color);
    r.Field("intensity", &DirectionalLight::intensity);
    r.Field("ambient", &DirectionalLight::ambient);
}

namespace {
// Incremented before use, so the first stamp is 1 and 0 stays free for "never computed".
uint64_t g_drawStamp = 0;
}  // namespace

// The result refers either into a live asset or to `own`, so `own` must outlive its use. Dead
// handles are skipped: {dead, live} gives the second.
const Material& FirstLiveMaterial(const std::vector<Handle<MaterialAsset>>& materials, Color color,
                                  Material& own) {
    for (auto& m : materials)
        if (MaterialAsset* a = m.Get()) return a->render;
    own.color = color;
    return own;
}

const Mat4& MeshRenderer::DrawMatrix() {
    // Every input of the product is compared here and recorded below; a new one must join both
    // places, or a stale matrix would be returned.
    const uint64_t stamp = gameObject()->WorldStamp();
    if (stamp == drawFromStamp_ && offset == drawFromOffset_ && size == drawFromSize_ &&
        rotation == drawFromRotation_)
        return draw_;
    draw_ = gameObject()->WorldMatrix() * Mat4::TRS(offset, rotation, size);
    drawFromStamp_ = stamp;
    drawFromOffset_ = offset;
    drawFromSize_ = size;
    drawFromRotation_ = rotation;
    drawStamp_ = ++g_drawStamp;
    return draw_;
}

const Material& MeshRenderer::DrawMaterial() {
    return FirstLiveMaterial(sharedMaterials, color, own_);
}

}  // namespace openhouse
