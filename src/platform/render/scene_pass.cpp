// Culled, sorted and instanced primitives; the kept picture of the still items; the sky.
//
// Sections, in order:
//   tuning           lighting weights, haze, mesh detail, culling
//   helpers          bounding spheres, instance records, batch keys
//   Init / Shutdown  programs, meshes with their instance attributes, buffers, shadow maps
//   view             camera, haze distances, screen rectangles
//   items            preparing still items and movers, culling, batching
//   Draw             the order of a frame: prepare, shadows, collect, upload, draw
//   drawing          batches, the kept picture and its copy, movers, sky, uniforms
// The shadow maps, their regions and the movers' receivers are in scene_shadows.cpp.
#include "platform/render/scene_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl_shader.h"
#include "platform/render/scene_math.h"
#include "platform/render/shader_sources.h"
#include "platform/render/texture_cache.h"

namespace openhouse {

using scene_math::Column;
using scene_math::ToGlm;

namespace {

// Drawn after the still opaque items at the far plane. A grid of rows across the screen with
// the gradient worked out at its corners: the fragment work is a colour and a little dither.
constexpr int kSkyRows = 24, kSkyColumns = 4;

// Lighting weights: the share of each term that reaches a surface.
constexpr float kAmbientWeight = 0.8f;
constexpr float kHemisphereWeight = 0.25f;
constexpr float kSunWeight = 0.9f;
const glm::vec3 kGroundBounce{0.55f, 0.5f, 0.42f};

// Haze: where it starts as a share of where it is full, and the least full distance (metres).
constexpr float kFogStartShare = 0.35f;
constexpr float kFogMinimumEnd = 20.0f;

// The least a shaded point is pushed along its normal before it is looked up in a shadow map
// (metres, one and a half times this).
constexpr float kLeastShadowPush = 0.01f;

// The close-up is used when its texels are at most this share of the area map's: where it is
// clearly finer (the designer's room), not for a small gain that would only show as the
// shadows sharpening when the camera comes to rest.
constexpr float kCloserShare = 0.6f;

// Still items are culled in clusters of this many metres of the ground's grid first.
constexpr float kClusterSize = 16.0f;

// Level things thinner than this (metres) and ten times as wide cast no shadow.
constexpr float kSlabHeight = 0.2f;

// Items smaller than this on screen (radius, pixels) are skipped: they would cover no pixel's
// centre, or flicker between covering one and not.
constexpr float kLeastPixels = 0.5f;

// Round shapes smaller than this on screen (radius, pixels) use the far detail.
constexpr float kFarDetailPixels = 40.0f;

// Radius of the sphere around each unit shape (centred on its origin) that holds it.
constexpr float kShapeRadius[kPrimitiveShapeCount] = {
    0.867f,  // box: half the cube's diagonal
    0.867f,  // gable roof: inside the unit cube
    0.708f,  // cylinder
    0.5f,    // sphere
    1.0f,    // capsule: height 2
    0.708f,  // plane
    0.708f,  // cone
};

const Material& MaterialOf(const DrawItem& item) {
    static const Material kFallback{"", Color{0.8f, 0.8f, 0.8f, 1}, "", false};
    return item.material ? *item.material : kFallback;
}

bool ValidShape(const DrawItem& item) {
    const int shape = static_cast<int>(item.shape);
    return shape >= 0 && shape < kPrimitiveShapeCount;
}

bool IsHorizontalPlane(const DrawItem& item) {
    if (item.shape != PrimitiveShape::Plane) return false;
    const glm::vec3 up = glm::normalize(Column(item.world, 1) + glm::vec3(0, 1e-9f, 0));
    return std::fabs(up.y) > 0.99f;
}

// Unlit things (sky domes, glowing panes) and mostly clear ones cast no shadow, nor do flat
// ground planes: their shadow could only fall below them.
bool CastsShadow(const DrawItem& item) {
    const Material& mat = MaterialOf(item);
    return !mat.unlit && mat.color.a >= 0.5f && !IsHorizontalPlane(item);
}

// The longest of a transform's three axes: how much it can stretch a unit radius.
float LargestScale(const Mat4& world) {
    return std::sqrt(std::max({glm::dot(Column(world, 0), Column(world, 0)),
                               glm::dot(Column(world, 1), Column(world, 1)),
                               glm::dot(Column(world, 2), Column(world, 2))}));
}

// The item's instance record; false when its transform is degenerate and it cannot be drawn.
bool MakeInstance(const DrawItem& item, ScenePass::Instance& out, bool& mirrored) {
    const glm::vec3 a = Column(item.world, 0), b = Column(item.world, 1), c = Column(item.world, 2);
    const float det = glm::dot(a, glm::cross(b, c));
    if (std::fabs(det) < 1e-12f) return false;
    // The cofactor matrix is the inverse transpose times the determinant: the same normals
    // once normalised, without a division. Its sign follows the determinant's.
    const float sign = det > 0 ? 1.0f : -1.0f;
    const glm::vec3 n0 = glm::cross(b, c) * sign, n1 = glm::cross(c, a) * sign,
                    n2 = glm::cross(a, b) * sign;
    std::memcpy(out.model, item.world.m, sizeof out.model);
    const Material& mat = MaterialOf(item);
    out.color[0] = mat.color.r, out.color[1] = mat.color.g;
    out.color[2] = mat.color.b, out.color[3] = mat.color.a;
    const float normal[12] = {n0.x, n0.y, n0.z, mat.unlit ? 1.0f : 0.0f, n1.x, n1.y, n1.z, 0, n2.x,
                              n2.y, n2.z, 0};
    std::memcpy(out.normal, normal, sizeof normal);
    mirrored = det < 0;
    return true;
}

}  // namespace

// Half the unit shape's height: a capsule is two tall, a plane flat.
float ScenePass::HalfHeight(PrimitiveShape shape) {
    return shape == PrimitiveShape::Capsule ? 1.0f : shape == PrimitiveShape::Plane ? 0.0f : 0.5f;
}

namespace {

bool IsRound(PrimitiveShape shape) {
    return shape == PrimitiveShape::Cylinder || shape == PrimitiveShape::Sphere ||
           shape == PrimitiveShape::Capsule || shape == PrimitiveShape::Cone;
}

// Shape, handedness, detail and picture in one number: equal keys draw in one call.
constexpr uint32_t kFarBit = 16u;
uint32_t BatchKey(PrimitiveShape shape, bool mirrored, uint32_t pictureSlot) {
    return (pictureSlot << 5) | (mirrored ? 8u : 0u) | static_cast<uint32_t>(shape);
}
PrimitiveShape ShapeOf(uint32_t key) {
    return static_cast<PrimitiveShape>(key & 7u);
}
bool MirroredOf(uint32_t key) {
    return (key & 8u) != 0;
}
size_t DetailOf(uint32_t key) {
    return (key & kFarBit) ? 1 : 0;
}
uint32_t PictureSlotOf(uint32_t key) {
    return key >> 5;
}

// A positive float's bits sort as the float does.
uint32_t DepthBits(float depth) {
    float d = std::max(depth, 0.0f);
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// What a frame's items look like, for hosts that hand over no still list: a change of any
// value a still item is drawn from changes it.
uint64_t ItemsDigest(const std::vector<DrawItem>& items) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const DrawItem& item : items) {
        add(&item.shape, sizeof item.shape);
        add(item.world.m, sizeof item.world.m);
        const Material& m = MaterialOf(item);
        add(&m.color, sizeof m.color);
        add(&m.unlit, sizeof m.unlit);
        add(m.picture.data(), m.picture.size());
    }
    return h;
}

}  // namespace

void ScenePass::Rect::Add(const Rect& r) {
    if (r.Empty()) return;
    if (Empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
}

bool ScenePass::Init(TextureCache* textures, std::string* error) {
    textures_ = textures;
    // The scene program in its variants (shaders/scene.vert): with the movers' map, with the
    // set's close-up, with both.
    bool built = true;
    for (size_t v = 0; v < kSceneVariants && built; ++v) {
        std::string defines;
        if (v & kWithMovers) defines += "#define MOVER_SHADOW 1\n";
        if (v & kWithClose) defines += "#define CLOSE_SHADOW 1\n";
        const std::string vertex = defines + shaders::kSceneVertex;
        const std::string fragment = defines + shaders::kSceneFragment;
        SceneProgram& p = scene_[v];
        p.id = BuildProgram(vertex.c_str(), fragment.c_str(), error);
        built = p.id != 0;
        if (!built) break;
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.u.viewProjection = loc("uViewProjection");
        p.u.picture = loc("uPicture");
        p.u.hasPicture = loc("uHasPicture");
        p.u.toLight = loc("uToLight");
        p.u.lightColor = loc("uLightColor");
        p.u.ambient = loc("uAmbient");
        p.u.skyFill = loc("uSkyFill");
        p.u.groundFill = loc("uGroundFill");
        p.u.cameraPosition = loc("uCameraPosition");
        p.u.fogColor = loc("uFogColor");
        p.u.fogRange = loc("uFogRange");
        p.u.shadowMap = loc("uShadowMap");
        p.u.moverMap = loc("uMoverMap");
        p.u.closeMap = loc("uCloseMap");
        p.u.closeViewProjection = loc("uCloseViewProjection");
        p.u.closeTexel = loc("uCloseTexel");
        p.u.lightViewProjection = loc("uLightViewProjection");
        p.u.moverViewProjection = loc("uMoverViewProjection");
        p.u.shadowOn = loc("uShadowOn");
        p.u.shadowTexel = loc("uShadowTexel");
        // Texture units never change: pictures on 0, the set's shadow map on 1, the movers' on
        // 2, the set's close-up on 3.
        glUseProgram(p.id);
        glUniform1i(p.u.picture, 0);
        glUniform1i(p.u.shadowMap, 1);
        glUniform1i(p.u.moverMap, 2);
        glUniform1i(p.u.closeMap, 3);
    }
    glUseProgram(0);
    skyProgram_ = built ? BuildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error) : 0;
    depthProgram_ =
        skyProgram_ ? BuildProgram(shaders::kDepthVertex, shaders::kDepthFragment, error) : 0;
    if (!built || !skyProgram_ || !depthProgram_) return false;
    current_ = &scene_[0];

    sky_.inverse = glGetUniformLocation(skyProgram_, "uInverseViewRotationProjection");
    sky_.top = glGetUniformLocation(skyProgram_, "uSkyTop");
    sky_.horizon = glGetUniformLocation(skyProgram_, "uSkyHorizon");
    sky_.grid = glGetUniformLocation(skyProgram_, "uGrid");
    depth_.lightViewProjection = glGetUniformLocation(depthProgram_, "uLightViewProjection");

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(kFrameBuffers, frameBuffers_.data());
    frameCapacity_.fill(0);
    frameBuffer_ = frameBuffers_[0];
    glGenBuffers(1, &stillBuffer_);
    stillCapacity_ = 0;
    for (int m = 0; m < kPrimitiveShapeCount * 2; ++m) {
        const auto shape = static_cast<PrimitiveShape>(m / 2);
        MeshData data = BuildPrimitiveMesh(shape, m % 2 ? MeshDetail::Far : MeshDetail::Full);
        GpuMesh& g = meshes_[static_cast<size_t>(m / 2)][static_cast<size_t>(m % 2)];
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        FillMesh(g, data.vertices, data.indices, GL_STATIC_DRAW);
    }
    glBindVertexArray(0);

    // Without shadow maps the scene still draws, only flatter.
    if (!MakeShadowMap(setMap_, kSetShadowMapSize) ||
        !MakeShadowMap(closeMap_, kCloseShadowMapSize) ||
        !MakeShadowMap(moverMap_, kMoverShadowMapSize)) {
        for (ShadowMap* map : {&setMap_, &closeMap_, &moverMap_}) {
            if (map->fbo) glDeleteFramebuffers(1, &map->fbo);
            if (map->texture) glDeleteTextures(1, &map->texture);
            *map = {};
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stillKnown_ = false;
    keptValid_ = collectValid_ = lastViewKnown_ = lastKeyKnown_ = changedLastFrame_ = false;
    closeFitKnown_ = false;
    copyFailed_ = false;
    pictureSlots_.assign(1, 0);
    return true;
}

void ScenePass::FillMesh(GpuMesh& g, const std::vector<MeshVertex>& vertices,
                         const std::vector<uint16_t>& indices, GLenum usage) {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(), usage);
    const GLsizei stride = sizeof(MeshVertex);
    auto attrib = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(2, 2, offsetof(MeshVertex, uv));
    // Instance attributes: pointed at each batch's first instance when it is drawn.
    for (GLuint a = 3; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    g.indexCount = static_cast<GLsizei>(indices.size());
    glBindVertexArray(0);
}

void ScenePass::DeleteMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = {};
}

void ScenePass::Shutdown() {
    for (auto& details : meshes_)
        for (GpuMesh& g : details) DeleteMesh(g);
    for (OwnMesh& m : ownMeshes_) DeleteMesh(m.gpu);
    ownMeshes_.clear();
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (frameBuffers_[0]) glDeleteBuffers(kFrameBuffers, frameBuffers_.data());
    frameBuffers_.fill(0);
    if (stillBuffer_) glDeleteBuffers(1, &stillBuffer_);
    for (SceneProgram& p : scene_)
        if (p.id) glDeleteProgram(p.id), p = {};
    for (GLuint* p : {&skyProgram_, &depthProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    for (ShadowMap* map : {&setMap_, &closeMap_, &moverMap_}) {
        if (map->fbo) glDeleteFramebuffers(1, &map->fbo);
        if (map->texture) glDeleteTextures(1, &map->texture);
        *map = {};
    }
    emptyVao_ = frameBuffer_ = stillBuffer_ = 0;
    frameCapacity_.fill(0);
    stillCapacity_ = 0;
    stillKnown_ = keptValid_ = collectValid_ = lastViewKnown_ = lastKeyKnown_ = false;
    still_.clear();
    pictureSlots_.assign(1, 0);
}

// ---- view ----

ScenePass::Camera ScenePass::MakeCamera(const RenderView& v, int w, int h, float topShare) const {
    Camera c;
    // The whole view is h / topShare pixels tall; the target shows its top part.
    const float share = std::clamp(topShare, 0.05f, 1.0f);
    const float aspect = static_cast<float>(w) * share / static_cast<float>(h);
    c.nearClip = std::max(v.nearClip, 1e-3f);
    c.farClip = std::max(v.farClip, c.nearClip * 2);
    c.projection = glm::perspective(glm::radians(std::clamp(v.fieldOfViewDeg, 1.0f, 179.0f)),
                                    aspect, c.nearClip, c.farClip);
    c.tanX = 1.0f / c.projection[0][0];
    c.tanY = 1.0f / c.projection[1][1];
    if (share < 1) {
        // Clip y from [1 - 2 share, 1] (the top part) onto [-1, 1].
        glm::mat4 top(1);
        top[1][1] = 1 / share;
        top[3][1] = -(1 - share) / share;
        c.projection = top * c.projection;
    }
    // Cameras look along +Z in a left-handed world; GL's eye space looks along -Z.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    const Quat rotation = v.rotation.Normalized();
    const Mat4 world = Mat4::TRS(v.position, rotation, Vec3::One());
    c.view = flipZ * ToGlm(world.AffineInverse());
    c.viewProjection = c.projection * c.view;
    c.position = {v.position.x, v.position.y, v.position.z};
    c.pixelsPerUnit = static_cast<float>(h) * 0.5f * c.projection[1][1];
    Vec3 f = rotation * Vec3::Forward();
    c.forward = {f.x, f.y, f.z};
    return c;
}

glm::vec2 ScenePass::FogRange(const Camera& cam) const {
    // The ground: the widest level plane below the camera.
    const Prepared* ground = nullptr;
    float groundArea = 0;
    auto consider = [&](const Prepared& p) {
        if (!p.ground || p.instance.model[13] > cam.position.y) return;
        const float area =
            glm::length(glm::cross(Column(p.instance.model, 0), Column(p.instance.model, 2)));
        if (area > groundArea) ground = &p, groundArea = area;
    };
    for (uint32_t i : stillGround_) consider(still_[i]);
    for (const Prepared& p : movers_) consider(p);
    float end = cam.farClip;
    if (ground) {
        // How far the camera can see across the ground before its edge: along the view and
        // along the sides of the view, on the level.
        const float* m = ground->instance.model;
        const glm::vec3 x = Column(m, 0), z = Column(m, 2), c = Column(m, 3);
        const float xx = std::max(1e-6f, glm::dot(x, x)), zz = std::max(1e-6f, glm::dot(z, z));
        glm::vec3 level(cam.forward.x, 0, cam.forward.z);
        if (glm::length(level) < 1e-3f) level = glm::vec3(0, 0, 1);
        level = glm::normalize(level);
        const float halfWidth = std::atan(cam.tanX);
        const glm::vec3 p = cam.position - c;
        const float u0 = glm::dot(p, x) / xx, v0 = glm::dot(p, z) / zz;
        float edge = 1e30f;
        if (std::fabs(u0) < 0.5f && std::fabs(v0) < 0.5f) {
            for (float turn : {-halfWidth, 0.0f, halfWidth}) {
                const float cs = std::cos(turn), sn = std::sin(turn);
                const glm::vec3 d(level.x * cs - level.z * sn, 0, level.x * sn + level.z * cs);
                const float du = glm::dot(d, x) / xx, dv = glm::dot(d, z) / zz;
                float t = 1e30f;
                if (std::fabs(du) > 1e-9f) t = std::min(t, ((du > 0 ? 0.5f : -0.5f) - u0) / du);
                if (std::fabs(dv) > 1e-9f) t = std::min(t, ((dv > 0 ? 0.5f : -0.5f) - v0) / dv);
                edge = std::min(edge, t);
            }
            // Seen from above the edge is farther than on the level.
            const float height = cam.position.y - m[13];
            end = std::min(end, std::sqrt(edge * edge + height * height));
        }
    }
    end = std::max(end, std::min(kFogMinimumEnd, cam.farClip));
    return {end * kFogStartShare, end};
}

// The pixels a world box covers in the 3D target, a pixel wider all round for the rasteriser's
// rounding; the whole target when part of the box is behind the camera.
ScenePass::Rect ScenePass::ScreenRect(const glm::vec3& lo, const glm::vec3& hi) const {
    const Rect all{0, 0, targetW_, targetH_};
    glm::vec3 corners[8];
    scene_math::Corners(lo, hi, corners);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const glm::vec3& c : corners) {
        const glm::vec4 p = cam_.viewProjection * glm::vec4(c, 1);
        if (p.w <= cam_.nearClip * 0.5f) return all;
        const float sx = (p.x / p.w * 0.5f + 0.5f) * static_cast<float>(targetW_);
        const float sy = (p.y / p.w * 0.5f + 0.5f) * static_cast<float>(targetH_);
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    Rect r;
    r.x0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    r.y0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    r.x1 = std::min(targetW_, static_cast<int>(std::ceil(x1)) + 1);
    r.y1 = std::min(targetH_, static_cast<int>(std::ceil(y1)) + 1);
    return r;
}

ScenePass::Rect ScenePass::ScreenRect(const glm::mat4& toWorld, const glm::vec3& lo,
                                      const glm::vec3& hi) const {
    glm::vec3 corners[8];
    scene_math::Corners(lo, hi, corners);
    Rect r;
    for (const glm::vec3& c : corners) {
        const glm::vec3 w = glm::vec3(toWorld * glm::vec4(c, 1));
        r.Add(ScreenRect(w, w));
    }
    return r;
}

// ---- items ----

uint32_t ScenePass::PictureSlot(const Material& mat) {
    if (mat.picture.empty()) return 0;
    const GLuint id = textures_->Get(mat.picture).id;
    for (size_t i = 1; i < pictureSlots_.size(); ++i)
        if (pictureSlots_[i] == id) return static_cast<uint32_t>(i);
    pictureSlots_.push_back(id);
    return static_cast<uint32_t>(pictureSlots_.size() - 1);
}

bool ScenePass::Prepare(const DrawItem& item, Prepared& out) {
    if (!ValidShape(item)) return false;
    bool mirrored = false;
    if (!MakeInstance(item, out.instance, mirrored)) return false;
    const float* m = item.world.m;
    out.centre = Column(item.world, 3);
    out.radius = kShapeRadius[static_cast<int>(item.shape)] * LargestScale(item.world);
    const glm::vec3 x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
    const glm::vec3 half =
        glm::abs(x) * 0.5f + glm::abs(y) * HalfHeight(item.shape) + glm::abs(z) * 0.5f;
    out.lo = out.centre - half;
    out.hi = out.centre + half;
    const Material& mat = MaterialOf(item);
    out.key = BatchKey(item.shape, mirrored, PictureSlot(mat));
    out.clear = mat.color.a < 0.999f;
    // Nor do slabs (a ground, a road, a rug): their shadow is a sliver at their edge, and a
    // slab the size of the street would make the street's shadow map coarse for nothing.
    const float height = out.hi.y - out.lo.y;
    const bool slab =
        height < kSlabHeight && std::min(out.hi.x - out.lo.x, out.hi.z - out.lo.z) > height * 10.0f;
    out.casts = CastsShadow(item) && !slab;
    out.round = IsRound(item.shape);
    out.ground = IsHorizontalPlane(item);
    return true;
}

// The still items made ready, in clusters of neighbours on the ground's grid, so that a view
// skips a far block of the street with one test.
void ScenePass::PrepareStill(const StillItems& still) {
    still_.clear();
    stillGround_.clear();
    clusters_.clear();
    for (const DrawItem& item : still.items) {
        Prepared p;
        if (Prepare(item, p)) still_.push_back(p);
    }
    auto cell = [](const Prepared& p) {
        const int x = static_cast<int>(std::floor(p.centre.x / kClusterSize));
        const int z = static_cast<int>(std::floor(p.centre.z / kClusterSize));
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    };
    std::stable_sort(still_.begin(), still_.end(),
                     [&](const Prepared& a, const Prepared& b) { return cell(a) < cell(b); });
    for (uint32_t i = 0; i < still_.size(); ++i) {
        const Prepared& p = still_[i];
        if (p.ground) stillGround_.push_back(i);
        if (clusters_.empty() || cell(still_[clusters_.back().first]) != cell(p))
            clusters_.push_back({p.lo, p.hi, glm::vec3(0), 0, i, 0});
        Cluster& c = clusters_.back();
        c.lo = glm::min(c.lo, p.centre - glm::vec3(p.radius));
        c.hi = glm::max(c.hi, p.centre + glm::vec3(p.radius));
        ++c.count;
    }
    for (Cluster& c : clusters_) {
        c.centre = (c.lo + c.hi) * 0.5f;
        c.radius = glm::length(c.hi - c.lo) * 0.5f;
    }
    stillVersion_ = still.version;
    stillKnown_ = true;
    FindAreas();
}

void ScenePass::PrepareMovers(const std::vector<DrawItem>& items) {
    movers_.clear();
    for (const DrawItem& item : items) {
        Prepared p;
        if (Prepare(item, p)) movers_.push_back(p);
    }
}

// In the view and not too small to see; `depth` is its distance ahead. (Fully hazed is not
// unseen: the haze's colour is the horizon's, and the sky above it is bluer.)
bool ScenePass::InView(const Prepared& p, float& depth) const {
    for (const glm::vec4& plane : frustum_)
        if (glm::dot(glm::vec3(plane), p.centre) + plane.w < -p.radius) return false;
    depth = glm::dot(p.centre - cam_.position, cam_.forward);
    return depth <= p.radius || p.radius * cam_.pixelsPerUnit >= kLeastPixels * depth;
}

// Round casters cast with the far detail: its faces lie just inside the full detail's, so a
// round shape's smooth normals do not shade its own flat faces in spots, and the soft shadow
// shows no difference.
PrimitiveShape ScenePass::PreparedShape(const Prepared& p) {
    return ShapeOf(p.key);
}

uint32_t ScenePass::ShadowKey(const Prepared& p) {
    return BatchKey(ShapeOf(p.key), false, 0) | (p.round ? kFarBit : 0u);
}

uint32_t ScenePass::ViewKey(const Prepared& p, float depth) const {
    const bool far = p.round && p.radius * cam_.pixelsPerUnit < kFarDetailPixels * depth;
    return p.key | (far ? kFarBit : 0u);
}

// Sorts the visible items and appends their instances to `into`, each run of one key a batch.
// Opaque batches are then ordered nearest first; see-through ones keep the far-to-near order
// and merge only neighbours.
void ScenePass::SortIntoBatches(std::vector<Visible>& visible, std::vector<Batch>& batches,
                                std::vector<Instance>& into, bool opaque) {
    std::sort(visible.begin(), visible.end(),
              [](const Visible& a, const Visible& b) { return a.order < b.order; });
    for (const Visible& v : visible) {
        const int index = static_cast<int>(into.size());
        into.push_back(v.item->instance);
        Batch* last = batches.empty() ? nullptr : &batches.back();
        if (last && last->key == v.key && last->first + last->count == index) {
            ++last->count;
            last->nearest = std::min(last->nearest, v.depth);
        } else {
            batches.push_back({v.key, index, 1, pictureSlots_[PictureSlotOf(v.key)], v.depth});
        }
    }
    if (opaque)
        std::sort(batches.begin(), batches.end(),
                  [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
}

ScenePass::Visible ScenePass::Opaque(const Prepared& p, float depth) const {
    const uint32_t key = ViewKey(p, depth);
    return {(static_cast<uint64_t>(key) << 32) | DepthBits(depth), &p, key, depth};
}

ScenePass::Visible ScenePass::SeeThrough(const Prepared& p, float depth) const {
    // Far to near among themselves.
    return {~DepthBits(depth), &p, ViewKey(p, depth), depth};
}

// What the view makes of the still items: their opaque batches in the still buffer, and the
// see-through ones, drawn with each frame.
void ScenePass::CollectStill() {
    stillInView_.clear();
    stillClear_.clear();
    stillOpaque_.clear();
    stillInstances_.clear();
    visible_.clear();
    stillVisible_ = stillCulled_ = 0;
    for (const Cluster& c : clusters_) {
        bool outside = false;
        for (const glm::vec4& plane : frustum_)
            if (glm::dot(glm::vec3(plane), c.centre) + plane.w < -c.radius) outside = true;
        if (outside) {
            stillCulled_ += static_cast<int>(c.count);
            continue;
        }
        for (uint32_t i = c.first; i < c.first + c.count; ++i) {
            const Prepared& p = still_[i];
            float depth = 0;
            if (!InView(p, depth)) {
                ++stillCulled_;
                continue;
            }
            ++stillVisible_;
            if (p.clear) {
                stillClear_.push_back(&p);
            } else {
                visible_.push_back(Opaque(p, depth));
                stillInView_.push_back(&p);
            }
        }
    }
    SortIntoBatches(visible_, stillOpaque_, stillInstances_, true);
    Upload(stillBuffer_, stillCapacity_, stillInstances_);
}

// This frame's movers in view (opaque, and see-through with the still ones), their instances
// appended to the frame's; `dirty` grows by what they cover.
void ScenePass::CollectMovers(Rect& dirty) {
    opaque_.clear();
    transparent_.clear();
    visible_.clear();
    clearVisible_.clear();
    int visible = 0, culled = 0;
    for (const Prepared& p : movers_) {
        float depth = 0;
        if (!InView(p, depth)) {
            ++culled;
            continue;
        }
        ++visible;
        (p.clear ? clearVisible_ : visible_)
            .push_back(p.clear ? SeeThrough(p, depth) : Opaque(p, depth));
        dirty.Add(ScreenRect(p.lo, p.hi));
    }
    for (const Prepared* p : stillClear_) {
        clearVisible_.push_back(SeeThrough(*p, glm::dot(p->centre - cam_.position, cam_.forward)));
        dirty.Add(ScreenRect(p->lo, p->hi));
    }
    SortIntoBatches(visible_, opaque_, instances_, true);
    SortIntoBatches(clearVisible_, transparent_, instances_, false);
    stats_.visible += visible;
    stats_.culled += culled;
}

// The scene's own meshes, each uploaded again only when its vertices changed; meshes no longer
// in the frame give their buffers back.
void ScenePass::CollectMeshes(const RenderFrame& frame, Rect& dirty) {
    ownDraws_.clear();
    for (OwnMesh& m : ownMeshes_) m.used = false;
    for (const MeshItem& item : frame.meshes) {
        const MeshGeometry* g = item.geometry;
        if (!g || g->indices.empty() || g->vertices.empty()) continue;
        size_t slot = 0;
        while (slot < ownMeshes_.size() && ownMeshes_[slot].id != g->id) ++slot;
        if (slot == ownMeshes_.size()) {
            OwnMesh fresh;
            fresh.id = g->id;
            glGenVertexArrays(1, &fresh.gpu.vao);
            glGenBuffers(1, &fresh.gpu.vbo);
            glGenBuffers(1, &fresh.gpu.ibo);
            ownMeshes_.push_back(fresh);
        }
        OwnMesh& own = ownMeshes_[slot];
        own.used = true;
        DrawItem asItem;
        asItem.world = item.world;
        asItem.material = item.material;
        const glm::vec3 centre = Column(item.world, 3);
        const float radius = g->radius * LargestScale(item.world);
        bool inside = true;
        for (const glm::vec4& plane : frustum_)
            if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) inside = false;
        if (!inside) {
            ++stats_.culled;
            continue;
        }
        Instance inst;
        bool mirrored = false;
        if (!MakeInstance(asItem, inst, mirrored)) continue;
        if (own.revision != g->revision || own.gpu.indexCount == 0) {
            FillMesh(own.gpu, g->vertices, g->indices, GL_DYNAMIC_DRAW);
            own.revision = g->revision;
        }
        const uint32_t pictureSlot = PictureSlot(MaterialOf(asItem));
        ownDraws_.push_back(
            {slot, static_cast<int>(instances_.size()), pictureSlots_[pictureSlot], mirrored});
        instances_.push_back(inst);
        dirty.Add(ScreenRect(centre - glm::vec3(radius), centre + glm::vec3(radius)));
        ++stats_.visible;
    }
    for (size_t i = ownMeshes_.size(); i-- > 0;) {
        if (ownMeshes_[i].used) continue;
        DeleteMesh(ownMeshes_[i].gpu);
        ownMeshes_.erase(ownMeshes_.begin() + static_cast<std::ptrdiff_t>(i));
        // The entries after it move down by one, and so do the draws that point at them.
        for (OwnDraw& d : ownDraws_)
            if (d.mesh > i) --d.mesh;
    }
}

// ---- Draw ----

void ScenePass::Draw(const RenderFrame& frame, int w, int h, const SceneTargets& targets) {
    stats_ = {};
    targetW_ = w, targetH_ = h;
    cam_ = MakeCamera(frame.view, w, h, frame.sceneTopShare);
    {
        const glm::mat4& vp = cam_.viewProjection;
        const glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
        const glm::vec4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
        const glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
        const glm::vec4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
        frustum_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (glm::vec4& p : frustum_) p /= std::max(1e-12f, glm::length(glm::vec3(p)));
    }
    Vec3 tl = (-frame.light.direction).Normalized();
    if (tl.Length() < 0.5f) tl = Vec3::Up();
    toLight_ = {tl.x, tl.y, tl.z};
    shadowsOn_ = Shadows() && frame.light.intensity > 0;

    // A host without a still list hands everything over each frame: it is all still to us,
    // made again whenever it changed.
    const StillItems* still = frame.still;
    if (!still) {
        const uint64_t digest = ItemsDigest(frame.items);
        if (!adoptedKnown_ || digest != adoptedDigest_) {
            adopted_.items = frame.items;
            adopted_.version = (uint64_t{1} << 63) | ++adoptions_;
            adoptedDigest_ = digest;
            adoptedKnown_ = true;
        }
        still = &adopted_;
    }
    if (!stillKnown_ || still->version != stillVersion_) PrepareStill(*still);
    static const std::vector<DrawItem> kNoMovers;
    PrepareMovers(frame.still ? frame.items : kNoMovers);
    fog_ = FogRange(cam_);

    // The still items' view.
    CollectKey key;
    key.view = frame.view;
    key.w = w, key.h = h;
    key.stillVersion = stillVersion_;
    key.fog = fog_;
    const bool viewChanged = !collectValid_ || std::memcmp(&key, &collected_, sizeof key) != 0;
    if (viewChanged) {
        CollectStill();
        collected_ = key;
        collectValid_ = true;
    }

    // The set's shadows: the area's map, drawn again only when the still casters, the light or
    // the area changed, so a moving camera never redraws it; and while the camera holds still,
    // over it, a close-up of what it sees when that is much finer (the designer's room).
    const bool cameraStill =
        !lastViewKnown_ ||
        (w == lastW_ && h == lastH_ && std::memcmp(&frame.view, &lastView_, sizeof lastView_) == 0);
    lastView_ = frame.view;
    lastW_ = w, lastH_ = h;
    lastViewKnown_ = true;
    ShadowMap areaFit;
    const bool setOn = shadowsOn_ && FitSetShadow(areaFit);
    const bool setStale = setOn && (!setMap_.drawn || setMap_.stillVersion != stillVersion_ ||
                                    areaFit.viewProjection != setMap_.viewProjection);
    // (The close-up is fitted once per view.)
    if (setOn && cameraStill && !(closeFitKnown_ && closeFitVersion_ == stillVersion_)) {
        closeFitOk_ = FitCloseShadow(closeFit_);
        closeFitKnown_ = true;
        closeFitVersion_ = stillVersion_;
    }
    if (!cameraStill) closeFitKnown_ = false;
    const ShadowMap& closeFit = closeFit_;
    const bool close = setOn && cameraStill && closeFitOk_ &&
                       closeFit.texelWorld < areaFit.texelWorld * kCloserShare;
    const bool closeStale = close && (!closeMap_.drawn || closeMap_.stillVersion != stillVersion_ ||
                                      closeFit.viewProjection != closeMap_.viewProjection);
    setOn_ = setOn;
    closeOn_ = close;

    // The kept picture.
    const bool reuse = targets.kept != 0 && !copyFailed_;
    stats_.visible = stillVisible_;
    stats_.culled = stillCulled_;
    KeptKey kept;
    kept.collect = key;
    kept.light = frame.light;
    kept.made = targets.made;
    // The maps' stamps as they will be once drawn (a fresh drawing renews them).
    kept.setShadow = setOn ? (setStale ? shadowStamps_ + 1 : setMap_.stamp) : 0;
    kept.closeShadow = close ? (closeStale ? shadowStamps_ + 2 : closeMap_.stamp) : 0;
    const bool keptStale = !keptValid_ || std::memcmp(&kept, &kept_, sizeof kept) != 0;
    // While the camera keeps moving the kept picture would be drawn and never copied: the
    // still items go straight into the target then, and the picture is kept again once the
    // camera has stopped.
    const bool changing = !lastKeyKnown_ || std::memcmp(&kept, &lastKey_, sizeof kept) != 0;
    const bool direct = !reuse || (keptStale && changing && changedLastFrame_);
    changedLastFrame_ = changing;
    lastKey_ = kept;
    lastKeyKnown_ = true;

    instances_.clear();
    Rect dirty;
    CollectMovers(dirty);
    CollectMeshes(frame, dirty);
    casters_.clear();
    closeCasters_.clear();
    if (setStale) CollectSetCasters(areaFit, casters_);
    if (closeStale) CollectSetCasters(closeFit, closeCasters_);
    moverCasters_.clear();
    ShadowMap moverFit;
    const bool moverOn = shadowsOn_ && FitMoverShadow(moverFit);
    const bool moverStale = moverOn && (!moverMap_.drawn || MoversMoved(moverFit));
    receiverBatches_.clear();
    receiverRect_ = {};
    // The still items are always drawn without the movers' shadow (a program with it costs
    // four more taps on every pixel): the ones it falls on are drawn again with it, over them.
    if (moverOn) CollectReceivers();
    dirty.Add(receiverRect_);
    UploadFrame();

    if (setStale) {
        DrawShadowMap(setMap_, areaFit, casters_);
        stats_.shadowRedrawn = true;
    }
    if (closeStale) {
        DrawShadowMap(closeMap_, closeFit, closeCasters_);
        stats_.closeShadowRedrawn = true;
    }
    stats_.closeShadow = close;
    if (moverStale) {
        DrawShadowMap(moverMap_, moverFit, moverCasters_);
        KeepMoverSnapshot();
        stats_.moverShadowRedrawn = true;
    }
    moverOn_ = moverOn;

    if (direct) {
        DrawStill(frame, targets.target);
        keptValid_ = false;
        stats_.stillRedrawn = true;
    } else {
        bool copied = true;
        if (keptStale) {
            DrawStill(frame, targets.kept);
            kept_ = kept;
            keptValid_ = true;
            stats_.stillRedrawn = true;
            copied = CopyKept(targets.kept, targets.target, Rect{0, 0, w, h});
        } else {
            Rect restore = dirty_;
            restore.Add(dirty);
            if (!restore.Empty()) copied = CopyKept(targets.kept, targets.target, restore);
        }
        if (!copied) {
            // A driver that refuses the copy draws everything from now on.
            copyFailed_ = true;
            keptValid_ = false;
            DrawStill(frame, targets.target);
        }
    }
    dirty_ = dirty;
    DrawMovers(frame, targets.target);
    stats_.draws = draws_;
    draws_ = 0;

    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
}

// ---- drawing ----

void ScenePass::Upload(GLuint buffer, size_t& capacity, const std::vector<Instance>& instances) {
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const size_t bytes = instances.size() * sizeof(Instance);
    if (bytes > capacity) {
        capacity = std::max<size_t>(256 * sizeof(Instance), bytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void ScenePass::UploadFrame() {
    if (instances_.empty()) return;
    // A few buffers in turn: the one written now was last drawn from frames ago, so neither
    // a GPU still reading it nor a fresh allocation in the driver holds the frame up.
    ring_ = (ring_ + 1) % kFrameBuffers;
    frameBuffer_ = frameBuffers_[static_cast<size_t>(ring_)];
    Upload(frameBuffer_, frameCapacity_[static_cast<size_t>(ring_)], instances_);
}

void ScenePass::PointInstances(int first) {
    const GLsizei stride = sizeof(Instance);
    const size_t base = static_cast<size_t>(first) * sizeof(Instance);
    auto at = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(8 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normal) + c * 4 * sizeof(float)));
}

void ScenePass::DrawBatches(const std::vector<Batch>& batches, GLuint buffer, bool sceneProgram) {
    if (batches.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLuint boundTexture = ~0u;
    int mirrored = -1;
    for (const Batch& b : batches) {
        const GpuMesh& g = meshes_[static_cast<size_t>(ShapeOf(b.key))][DetailOf(b.key)];
        if (sceneProgram) {
            if (b.texture != boundTexture) {
                glUniform1f(current_->u.hasPicture, b.texture ? 1.0f : 0.0f);
                glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : textures_->White().id);
                boundTexture = b.texture;
            }
            // The mirrored view turns outward-facing triangles clockwise on screen; a mirrored
            // item turns them back.
            const int m = MirroredOf(b.key) ? 1 : 0;
            if (m != mirrored) glFrontFace(m ? GL_CCW : GL_CW), mirrored = m;
        }
        glBindVertexArray(g.vao);
        PointInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, b.count);
        ++draws_;
    }
}

void ScenePass::DrawOwnMeshes() {
    if (ownDraws_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, frameBuffer_);
    for (const OwnDraw& d : ownDraws_) {
        const GpuMesh& g = ownMeshes_[d.mesh].gpu;
        glUniform1f(current_->u.hasPicture, d.texture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : textures_->White().id);
        glFrontFace(d.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(g.vao);
        PointInstances(d.instance);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
        ++draws_;
    }
}

void ScenePass::SetFrameUniforms(const RenderFrame& frame, bool moverShadow) {
    const RenderView& v = frame.view;
    const RenderLight& l = frame.light;
    current_ = &scene_[(moverShadow && moverOn_ ? kWithMovers : 0u) | (closeOn_ ? kWithClose : 0u)];
    const auto& u = current_->u;
    glUseProgram(current_->id);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(cam_.viewProjection));
    glUniform3fv(u.toLight, 1, glm::value_ptr(toLight_));
    const glm::vec3 sun = glm::vec3(l.color.r, l.color.g, l.color.b) * (l.intensity * kSunWeight);
    const glm::vec3 ambient = glm::vec3(l.ambient.r, l.ambient.g, l.ambient.b) * kAmbientWeight;
    const glm::vec3 skyFill = glm::vec3(v.skyTop.r, v.skyTop.g, v.skyTop.b) * kHemisphereWeight;
    const glm::vec3 groundFill = kGroundBounce * kHemisphereWeight;
    glUniform3fv(u.lightColor, 1, glm::value_ptr(sun));
    glUniform3fv(u.ambient, 1, glm::value_ptr(ambient));
    glUniform3fv(u.skyFill, 1, glm::value_ptr(skyFill));
    glUniform3fv(u.groundFill, 1, glm::value_ptr(groundFill));
    glUniform3fv(u.cameraPosition, 1, glm::value_ptr(cam_.position));
    glUniform3fv(u.fogColor, 1, &v.skyHorizon.r);
    glUniform2f(u.fogRange, fog_.x, fog_.y);
    glUniform1f(u.shadowOn, setOn_ ? 1.0f : 0.0f);
    glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, glm::value_ptr(setMap_.viewProjection));
    glUniformMatrix4fv(u.moverViewProjection, 1, GL_FALSE,
                       glm::value_ptr(moverMap_.viewProjection));
    // The push along the normal is a texel, and a centimetre at least: the low-poly round
    // shapes' smooth normals leave their flat faces that far from the surface they shade.
    glUniform4f(u.shadowTexel, 1.0f / static_cast<float>(std::max(1, setMap_.size)),
                std::max(setMap_.texelWorld, kLeastShadowPush),
                1.0f / static_cast<float>(std::max(1, moverMap_.size)),
                std::max(moverMap_.texelWorld, kLeastShadowPush));
    glUniformMatrix4fv(u.closeViewProjection, 1, GL_FALSE,
                       glm::value_ptr(closeMap_.viewProjection));
    glUniform2f(u.closeTexel, 1.0f / static_cast<float>(std::max(1, closeMap_.size)),
                std::max(closeMap_.texelWorld, kLeastShadowPush));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, setMap_.texture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, moverMap_.texture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, closeMap_.texture);
    glActiveTexture(GL_TEXTURE0);
}

void ScenePass::OpaqueState(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, targetW_, targetH_);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// The still opaque items and the sky behind them, into `fbo` from a cleared depth.
void ScenePass::DrawStill(const RenderFrame& frame, GLuint fbo) {
    OpaqueState(fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!stillOpaque_.empty()) {
        SetFrameUniforms(frame, false);
        DrawBatches(stillOpaque_, stillBuffer_, true);
    }
    DrawSky(frame);
}

// The kept picture's colour and depth into the target, inside `r`; false when the driver
// would not.
bool ScenePass::CopyKept(GLuint from, GLuint to, const Rect& r) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Over the still items: the ones the movers' shadows fall on, again inside the rectangle those
// shadows cover (their depth is already there, so only they pass), then the movers, the
// scene's own meshes and everything see-through.
void ScenePass::DrawMovers(const RenderFrame& frame, GLuint fbo) {
    OpaqueState(fbo);
    if (opaque_.empty() && transparent_.empty() && ownDraws_.empty() && receiverBatches_.empty())
        return;
    SetFrameUniforms(frame, true);
    if (!receiverBatches_.empty() && !receiverRect_.Empty()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(receiverRect_.x0, receiverRect_.y0, receiverRect_.x1 - receiverRect_.x0,
                  receiverRect_.y1 - receiverRect_.y0);
        glDepthFunc(GL_LEQUAL);
        DrawBatches(receiverBatches_, frameBuffer_, true);
        glDepthFunc(GL_LESS);
        glDisable(GL_SCISSOR_TEST);
    }
    DrawBatches(opaque_, frameBuffer_, true);
    DrawOwnMeshes();
    if (!transparent_.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawBatches(transparent_, frameBuffer_, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

void ScenePass::DrawSky(const RenderFrame& frame) {
    const RenderView& v = frame.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glm::mat4 viewRotation = cam_.view;
    viewRotation[3] = glm::vec4(0, 0, 0, 1);
    glUniformMatrix4fv(sky_.inverse, 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(cam_.projection * viewRotation)));
    glUniform3fv(sky_.top, 1, &v.skyTop.r);
    glUniform3fv(sky_.horizon, 1, &v.skyHorizon.r);
    glUniform2f(sky_.grid, kSkyColumns, kSkyRows);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, kSkyRows * kSkyColumns * 6);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
}

}  // namespace openhouse
