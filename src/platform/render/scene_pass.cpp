// Culled, sorted and instanced primitives; the shadow map; the sky behind everything.
//
// Sections, in order:
//   shaders          scene (lit per vertex, shadowed per pixel), depth, sky
//   tuning           lighting weights, shadow map size and region, haze, mesh detail
//   helpers          bounding spheres, frustum test, instance records, batch keys
//   Init / Shutdown  programs, meshes with their instance attributes, shadow map
//   view             camera, the shadow map's region, haze distances
//   Collect          culling, detail, batching and ordering of this frame's items
//   Draw             upload, shadow map (redrawn only when stale), opaque, sky, see-through
#include "platform/render/scene_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl_shader.h"
#include "platform/render/shader_sources.h"
#include "platform/render/texture_cache.h"

namespace openhouse {
namespace {

// Drawn after the opaque items at the far plane. A grid of rows across the screen with the
// gradient worked out at its corners: the fragment work is a colour and a little dither.
constexpr int kSkyRows = 24, kSkyColumns = 4;

// Lighting weights: the share of each term that reaches a surface.
constexpr float kAmbientWeight = 0.8f;
constexpr float kHemisphereWeight = 0.25f;
constexpr float kSunWeight = 0.9f;
const glm::vec3 kGroundBounce{0.55f, 0.5f, 0.42f};

// 2048 texels of 16-bit depth over a region fitted to the view: 8 MB, and fine enough that
// four filtered taps give clean soft edges (at 1024 they show the texels' sawtooth).
constexpr int kShadowMapSize = 2048;
constexpr float kShadowDistance = 18.0f;      // metres of view that receive shadows
constexpr float kShadowCasterMargin = 40.0f;  // casters this far behind the region still count
constexpr float kShadowRegionSlack = 1.2f;    // a fresh map covers this much more than needed
// Casters moving less than this (metres, or one map texel if that is more) leave the map as
// it is: a customer breathing moves about a centimetre and a half.
constexpr float kShadowMoveTolerance = 0.02f;
// Haze: where it starts as a share of where it is full, and the least full distance (metres).
constexpr float kFogStartShare = 0.35f;
constexpr float kFogMinimumEnd = 20.0f;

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

glm::mat4 ToGlm(const Mat4& m) {
    return glm::make_mat4(m.m);
}
glm::vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}
glm::vec3 Column(const Mat4& m, int c) {
    return {m.m[c * 4 + 0], m.m[c * 4 + 1], m.m[c * 4 + 2]};
}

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
    return ValidShape(item) && !mat.unlit && mat.color.a >= 0.5f && !IsHorizontalPlane(item);
}

// The six planes of a view-projection's clip volume, each as (normal, distance) with the
// normal pointing inwards and normalised.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& vp) {
        const glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
        const glm::vec4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
        const glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
        const glm::vec4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
        planes[0] = r3 + r0, planes[1] = r3 - r0;
        planes[2] = r3 + r1, planes[3] = r3 - r1;
        planes[4] = r3 + r2, planes[5] = r3 - r2;
        for (glm::vec4& p : planes) p /= std::max(1e-12f, glm::length(glm::vec3(p)));
    }
    bool Touches(glm::vec3 centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

// The longest of a transform's three axes: how much it can stretch a unit radius.
float LargestScale(const Mat4& world) {
    return std::sqrt(std::max({glm::dot(Column(world, 0), Column(world, 0)),
                               glm::dot(Column(world, 1), Column(world, 1)),
                               glm::dot(Column(world, 2), Column(world, 2))}));
}

// World centre and bounding radius of an item.
float BoundingSphere(const DrawItem& item, glm::vec3& centre) {
    centre = Column(item.world, 3);
    return kShapeRadius[static_cast<int>(item.shape)] * LargestScale(item.world);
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

// Round shapes smaller than this on screen (radius, pixels) use the far detail; their shadows
// are soft, so casters take it up to a larger size.
constexpr float kFarDetailPixels = 40.0f;
constexpr float kFarCasterPixels = 60.0f;

bool IsRound(PrimitiveShape shape) {
    return shape == PrimitiveShape::Cylinder || shape == PrimitiveShape::Sphere ||
           shape == PrimitiveShape::Capsule || shape == PrimitiveShape::Cone;
}

// Shape, handedness, detail and picture in one number: equal keys draw in one call.
uint32_t BatchKey(PrimitiveShape shape, bool mirrored, bool far, uint32_t pictureSlot) {
    return (pictureSlot << 5) | (far ? 16u : 0u) | (mirrored ? 8u : 0u) |
           static_cast<uint32_t>(shape);
}
PrimitiveShape ShapeOf(uint32_t key) {
    return static_cast<PrimitiveShape>(key & 7u);
}
bool MirroredOf(uint32_t key) {
    return (key & 8u) != 0;
}
size_t DetailOf(uint32_t key) {
    return (key & 16u) ? 1 : 0;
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

}  // namespace

bool ScenePass::Init(TextureCache* textures, std::string* error) {
    textures_ = textures;
    sceneProgram_ = BuildProgram(shaders::kSceneVertex, shaders::kSceneFragment, error);
    skyProgram_ =
        sceneProgram_ ? BuildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error) : 0;
    depthProgram_ =
        skyProgram_ ? BuildProgram(shaders::kDepthVertex, shaders::kDepthFragment, error) : 0;
    if (!sceneProgram_ || !skyProgram_ || !depthProgram_) return false;

    auto loc = [&](const char* n) { return glGetUniformLocation(sceneProgram_, n); };
    u_.viewProjection = loc("uViewProjection");
    u_.picture = loc("uPicture");
    u_.hasPicture = loc("uHasPicture");
    u_.toLight = loc("uToLight");
    u_.lightColor = loc("uLightColor");
    u_.ambient = loc("uAmbient");
    u_.skyFill = loc("uSkyFill");
    u_.groundFill = loc("uGroundFill");
    u_.cameraPosition = loc("uCameraPosition");
    u_.fogColor = loc("uFogColor");
    u_.fogRange = loc("uFogRange");
    u_.shadowMap = loc("uShadowMap");
    u_.lightViewProjection = loc("uLightViewProjection");
    u_.shadowOn = loc("uShadowOn");
    u_.shadowTexel = loc("uShadowTexel");
    sky_.inverse = glGetUniformLocation(skyProgram_, "uInverseViewRotationProjection");
    sky_.top = glGetUniformLocation(skyProgram_, "uSkyTop");
    sky_.horizon = glGetUniformLocation(skyProgram_, "uSkyHorizon");
    sky_.grid = glGetUniformLocation(skyProgram_, "uGrid");
    depth_.lightViewProjection = glGetUniformLocation(depthProgram_, "uLightViewProjection");
    // Texture units never change: pictures on 0, the shadow map on 1.
    glUseProgram(sceneProgram_);
    glUniform1i(u_.picture, 0);
    glUniform1i(u_.shadowMap, 1);
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(kInstanceBuffers, instanceBuffers_.data());
    instanceCapacity_.fill(0);
    instanceBuffer_ = instanceBuffers_[0];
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

    // Shadow map: a depth texture read with hardware comparison and filtering.
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Without a shadow map the scene still draws, only flatter.
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTexture_);
        shadowFbo_ = shadowTexture_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    snapshotValid_ = false;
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

bool ScenePass::FitShadow(const RenderFrame& frame, const Camera& cam, glm::vec3 toLight,
                          ShadowView& out) const {
    // Region 1: a sphere around the view up to kShadowDistance, centred where it is equally
    // far from the near and the far corners.
    const float n = cam.nearClip, f = std::min(cam.farClip, kShadowDistance);
    const float tanY = cam.tanY, tanX = cam.tanX;
    const float k2 = tanX * tanX + tanY * tanY;
    const float along = std::min(f, (f + n) * (1 + k2) * 0.5f);
    const float viewRadius = std::sqrt((f - along) * (f - along) + f * f * k2);
    const glm::vec3 viewCentre = cam.position + cam.forward * along;
    // Region 2: the bounds of what casts within region 1. A shadow falls where its caster is
    // as the light sees it, so these bounds also hold every shadow in view.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const DrawItem& item : frame.items) {
        if (!CastsShadow(item)) continue;
        glm::vec3 itemCentre;
        const float itemRadius = BoundingSphere(item, itemCentre);
        if (glm::length(itemCentre - viewCentre) > itemRadius + viewRadius) continue;
        const float* m = item.world.m;
        const glm::vec3 x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
        const float ySpan = item.shape == PrimitiveShape::Capsule ? 1.0f : 0.5f;
        const glm::vec3 half = glm::abs(x) * 0.5f + glm::abs(y) * ySpan + glm::abs(z) * 0.5f;
        const glm::vec3 c(m[12], m[13], m[14]);
        lo = glm::min(lo, c - half);
        hi = glm::max(hi, c + half);
    }
    lo = glm::max(lo, viewCentre - glm::vec3(viewRadius));
    hi = glm::min(hi, viewCentre + glm::vec3(viewRadius));
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
    // Half-metre steps of place and size keep the map from swimming as the camera or the
    // scene moves, and leave it as it is for small movements.
    const glm::vec3 centre = glm::round((lo + hi) * 0.5f * 2.0f) * 0.5f;
    const float needed = glm::length(hi - lo) * 0.5f + 0.5f;
    // The map already drawn still serves while the region stays inside the one it covers and
    // is not much smaller (it would lose detail): a moving camera then redraws it only now and
    // then, not every frame. A fresh map covers a fifth more than needed for that.
    if (snapshotValid_ && snapshot_.toLight == toLight && snapshot_.radius <= needed * 1.6f &&
        glm::length(centre - snapshot_.centre) + needed <= snapshot_.radius) {
        out = snapshot_;
        return true;
    }
    const float radius = std::max(1.0f, std::ceil(needed * kShadowRegionSlack * 2.0f) * 0.5f);
    out.toLight = toLight;
    out.centre = centre;
    out.radius = radius;

    const glm::vec3 up = std::fabs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::vec3 eye = centre + toLight * (radius + kShadowCasterMargin);
    const glm::mat4 lightView = glm::lookAt(eye, centre, up);
    const glm::mat4 lightProjection =
        glm::ortho(-radius, radius, -radius, radius, 0.0f, 2 * (radius + kShadowCasterMargin));
    glm::mat4 vp = lightProjection * lightView;
    // Snap the map to whole texels for the same reason.
    const glm::vec4 origin = vp * glm::vec4(0, 0, 0, 1) * (kShadowMapSize * 0.5f);
    const glm::vec4 snapped = glm::round(origin);
    vp[3][0] += (snapped.x - origin.x) * 2.0f / kShadowMapSize;
    vp[3][1] += (snapped.y - origin.y) * 2.0f / kShadowMapSize;
    out.viewProjection = vp;
    out.texelWorld = 2 * radius / kShadowMapSize;
    return true;
}

glm::vec2 ScenePass::FogRange(const RenderFrame& frame, const Camera& cam) const {
    // The ground: the widest level plane below the camera.
    const DrawItem* ground = nullptr;
    float groundArea = 0;
    for (const DrawItem& item : frame.items) {
        if (!IsHorizontalPlane(item) || item.world.m[13] > cam.position.y) continue;
        const float area = glm::length(glm::cross(Column(item.world, 0), Column(item.world, 2)));
        if (area > groundArea) ground = &item, groundArea = area;
    }
    float end = cam.farClip;
    if (ground) {
        // How far the camera can see across the ground before its edge: along the view and
        // along the sides of the view, on the level.
        const glm::vec3 x = Column(ground->world, 0), z = Column(ground->world, 2);
        const glm::vec3 c = Column(ground->world, 3);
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
            const float height = cam.position.y - ground->world.m[13];
            end = std::min(end, std::sqrt(edge * edge + height * height));
        }
    }
    end = std::max(end, std::min(kFogMinimumEnd, cam.farClip));
    return {end * kFogStartShare, end};
}

uint32_t ScenePass::PictureSlot(const Material& mat) {
    if (mat.picture.empty()) return 0;
    const GLuint id = textures_->Get(mat.picture).id;
    for (size_t i = 1; i < pictureSlots_.size(); ++i)
        if (pictureSlots_[i] == id) return static_cast<uint32_t>(i);
    pictureSlots_.push_back(id);
    return static_cast<uint32_t>(pictureSlots_.size() - 1);
}

void ScenePass::Collect(const RenderFrame& frame, const Camera& cam) {
    instances_.clear();
    staged_.clear();
    visible_.clear();
    opaque_.clear();
    transparent_.clear();
    pictureSlots_.clear();
    pictureSlots_.push_back(0);
    stats_ = {};
    const Frustum frustum(cam.viewProjection);
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        if (!ValidShape(item)) continue;
        glm::vec3 centre;
        const float radius = BoundingSphere(item, centre);
        if (!frustum.Touches(centre, radius)) {
            ++stats_.culled;
            continue;
        }
        Instance inst;
        bool mirrored = false;
        if (!MakeInstance(item, inst, mirrored)) continue;
        const Material& mat = MaterialOf(item);
        const uint32_t slot = PictureSlot(mat);
        const float depth = glm::dot(centre - cam.position, cam.forward);
        const bool far =
            IsRound(item.shape) && radius * cam.pixelsPerUnit < kFarDetailPixels * depth;
        const uint32_t key = BatchKey(item.shape, mirrored, far, slot);
        const bool clear = mat.color.a < 0.999f;
        // See-through items sort after every opaque batch, far to near among themselves.
        const uint64_t order = clear ? (uint64_t{1} << 63) | (~DepthBits(depth))
                                     : (static_cast<uint64_t>(key) << 32) | DepthBits(depth);
        visible_.push_back({order, static_cast<uint32_t>(staged_.size()), key, depth, clear});
        staged_.push_back(inst);
    }
    stats_.visible = static_cast<int>(visible_.size());
    std::sort(visible_.begin(), visible_.end(),
              [](const Visible& a, const Visible& b) { return a.order < b.order; });
    // Runs of the same key become one batch; see-through runs only while they stay in order.
    for (const Visible& v : visible_) {
        std::vector<Batch>& list = v.clear ? transparent_ : opaque_;
        const int index = static_cast<int>(instances_.size());
        instances_.push_back(staged_[v.staged]);
        Batch* last = list.empty() ? nullptr : &list.back();
        if (last && last->key == v.key && last->first + last->count == index) {
            ++last->count;
            last->nearest = std::min(last->nearest, v.depth);
        } else {
            list.push_back({v.key, index, 1, pictureSlots_[PictureSlotOf(v.key)], v.depth});
        }
    }
    // Batches whose nearest member is nearer go first.
    std::sort(opaque_.begin(), opaque_.end(),
              [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
}

// The scene's own meshes after the primitives' instances, each uploaded again only when its
// vertices changed; meshes no longer in the frame give their buffers back.
void ScenePass::CollectMeshes(const RenderFrame& frame, const Camera& cam) {
    ownDraws_.clear();
    for (OwnMesh& m : ownMeshes_) m.used = false;
    const Frustum frustum(cam.viewProjection);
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
        if (!frustum.Touches(centre, radius)) {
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

void ScenePass::DrawOwnMeshes() {
    if (ownDraws_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (const OwnDraw& d : ownDraws_) {
        const GpuMesh& g = ownMeshes_[d.mesh].gpu;
        glUniform1f(u_.hasPicture, d.texture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : textures_->White().id);
        glFrontFace(d.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(g.vao);
        PointInstances(d.instance);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
        ++stats_.draws;
    }
}

void ScenePass::DeleteMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = {};
}

void ScenePass::Upload() {
    if (instances_.empty()) return;
    // A few buffers in turn: the one written now was last drawn from frames ago, so neither
    // a GPU still reading it nor a fresh allocation in the driver holds the frame up.
    ring_ = (ring_ + 1) % kInstanceBuffers;
    instanceBuffer_ = instanceBuffers_[ring_];
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t bytes = instances_.size() * sizeof(Instance);
    size_t& capacity = instanceCapacity_[ring_];
    if (bytes > capacity) {
        capacity = std::max<size_t>(256 * sizeof(Instance), bytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

void ScenePass::Draw(const RenderFrame& frame, int w, int h, GLuint targetFbo) {
    const Camera cam = MakeCamera(frame.view, w, h, frame.sceneTopShare);
    Vec3 tl = (-frame.light.direction).Normalized();
    if (tl.Length() < 0.5f) tl = Vec3::Up();
    const glm::vec3 toLight{tl.x, tl.y, tl.z};

    ShadowView light;
    const bool shadows =
        Shadows() && frame.light.intensity > 0 && FitShadow(frame, cam, toLight, light);
    const glm::mat4& lightViewProjection = light.viewProjection;
    const float texelWorld = light.texelWorld;
    Collect(frame, cam);
    CollectMeshes(frame, cam);

    // Casters inside the light's box, one batch per shape and detail; they follow the visible
    // instances. Round casters not large on screen cast with the far detail.
    casters_.clear();
    if (shadows) {
        const Frustum lightBox(lightViewProjection);
        staged_.clear();
        visible_.clear();
        for (const DrawItem& item : frame.items) {
            if (!CastsShadow(item)) continue;
            glm::vec3 centre;
            const float radius = BoundingSphere(item, centre);
            if (!lightBox.Touches(centre, radius)) continue;
            Instance inst;
            bool mirrored = false;
            if (!MakeInstance(item, inst, mirrored)) continue;
            const float depth = glm::dot(centre - cam.position, cam.forward);
            const bool far = IsRound(item.shape) &&
                             (depth <= 0 || radius * cam.pixelsPerUnit < kFarCasterPixels * depth);
            const uint32_t key = BatchKey(item.shape, false, far, 0);
            visible_.push_back({(static_cast<uint64_t>(key) << 32) | staged_.size(),
                                static_cast<uint32_t>(staged_.size()), key, depth, false});
            staged_.push_back(inst);
        }
        std::sort(visible_.begin(), visible_.end(),
                  [](const Visible& a, const Visible& b) { return a.order < b.order; });
        for (const Visible& v : visible_) {
            const int index = static_cast<int>(instances_.size());
            instances_.push_back(staged_[v.staged]);
            if (!casters_.empty() && casters_.back().key == v.key) {
                ++casters_.back().count;
            } else {
                casters_.push_back({v.key, index, 1, 0, 0});
            }
        }
    }
    Upload();

    if (shadows && ShadowMapStale(lightViewProjection, texelWorld)) {
        DrawShadowMap(lightViewProjection);
        KeepShadowSnapshot(light);
        stats_.shadowRedrawn = true;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (!opaque_.empty() || !transparent_.empty() || !ownDraws_.empty()) {
        SetFrameUniforms(frame, cam, shadows, lightViewProjection, texelWorld);
        DrawBatches(opaque_, true);
        DrawOwnMeshes();
    }
    DrawSky(frame, cam);
    if (!transparent_.empty()) {
        glUseProgram(sceneProgram_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawBatches(transparent_, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
}

// The map is redrawn when the light's view changed, the casters are not the same ones, or one
// moved farther than the tolerance since it was drawn: a customer breathing in the office
// leaves the map as it is, and the office around them is not redrawn for it.
bool ScenePass::ShadowMapStale(const glm::mat4& lightViewProjection, float texelWorld) const {
    if (!snapshotValid_ || snapshot_.viewProjection != lightViewProjection) return true;
    if (snapshotKeys_.size() != casters_.size()) return true;
    for (size_t b = 0; b < casters_.size(); ++b)
        if (snapshotKeys_[b] != casters_[b].key || snapshotCounts_[b] != casters_[b].count)
            return true;
    const size_t first = casters_.empty() ? 0 : static_cast<size_t>(casters_.front().first);
    const float tolerance = std::max(texelWorld, kShadowMoveTolerance);
    for (size_t b = 0; b < casters_.size(); ++b) {
        const float reach = kShapeRadius[static_cast<int>(ShapeOf(casters_[b].key))];
        for (int k = 0; k < casters_[b].count; ++k) {
            const size_t i = static_cast<size_t>(casters_[b].first + k);
            const float* now = instances_[i].model;
            const float* then = snapshotModels_[i - first].data();
            // How far a point of the unit shape can have moved: the shift of its centre plus
            // the change of its axes over the shape's reach.
            float axes = 0, shift = 0;
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) axes += std::fabs(now[c * 4 + r] - then[c * 4 + r]);
            for (int r = 0; r < 3; ++r) shift += std::fabs(now[12 + r] - then[12 + r]);
            if (shift + axes * reach > tolerance) return true;
        }
    }
    return false;
}

void ScenePass::KeepShadowSnapshot(const ShadowView& light) {
    snapshot_ = light;
    snapshotKeys_.clear();
    snapshotCounts_.clear();
    snapshotModels_.clear();
    for (const Batch& b : casters_) {
        snapshotKeys_.push_back(b.key);
        snapshotCounts_.push_back(b.count);
        for (int k = 0; k < b.count; ++k) {
            std::array<float, 16> m;
            std::memcpy(m.data(), instances_[static_cast<size_t>(b.first + k)].model, sizeof m);
            snapshotModels_.push_back(m);
        }
    }
    snapshotValid_ = true;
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

void ScenePass::DrawBatches(const std::vector<Batch>& batches, bool sceneProgram) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    GLuint boundTexture = ~0u;
    int mirrored = -1;
    for (const Batch& b : batches) {
        const GpuMesh& g = meshes_[static_cast<size_t>(ShapeOf(b.key))][DetailOf(b.key)];
        if (sceneProgram) {
            if (b.texture != boundTexture) {
                glUniform1f(u_.hasPicture, b.texture ? 1.0f : 0.0f);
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
        ++stats_.draws;
    }
}

void ScenePass::SetFrameUniforms(const RenderFrame& frame, const Camera& cam, bool shadows,
                                 const glm::mat4& lightViewProjection, float texelWorld) {
    const RenderView& v = frame.view;
    const RenderLight& l = frame.light;
    glUseProgram(sceneProgram_);
    glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(cam.viewProjection));
    Vec3 tl = (-l.direction).Normalized();
    if (tl.Length() < 0.5f) tl = Vec3::Up();
    glUniform3f(u_.toLight, tl.x, tl.y, tl.z);
    const glm::vec3 sun = Rgb(l.color) * (l.intensity * kSunWeight);
    const glm::vec3 ambient = Rgb(l.ambient) * kAmbientWeight;
    const glm::vec3 skyFill = Rgb(v.skyTop) * kHemisphereWeight;
    const glm::vec3 groundFill = kGroundBounce * kHemisphereWeight;
    glUniform3fv(u_.lightColor, 1, glm::value_ptr(sun));
    glUniform3fv(u_.ambient, 1, glm::value_ptr(ambient));
    glUniform3fv(u_.skyFill, 1, glm::value_ptr(skyFill));
    glUniform3fv(u_.groundFill, 1, glm::value_ptr(groundFill));
    glUniform3fv(u_.cameraPosition, 1, glm::value_ptr(cam.position));
    glUniform3fv(u_.fogColor, 1, &v.skyHorizon.r);
    const glm::vec2 fog = FogRange(frame, cam);
    glUniform2f(u_.fogRange, fog.x, fog.y);
    glUniform1f(u_.shadowOn, shadows ? 1.0f : 0.0f);
    glUniformMatrix4fv(u_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform2f(u_.shadowTexel, 1.0f / kShadowMapSize, texelWorld);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
}

void ScenePass::DrawShadowMap(const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depth_.lightViewProjection, 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    DrawBatches(casters_, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void ScenePass::DrawSky(const RenderFrame& frame, const Camera& cam) {
    const RenderView& v = frame.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glm::mat4 viewRotation = cam.view;
    viewRotation[3] = glm::vec4(0, 0, 0, 1);
    glUniformMatrix4fv(sky_.inverse, 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(cam.projection * viewRotation)));
    glUniform3fv(sky_.top, 1, &v.skyTop.r);
    glUniform3fv(sky_.horizon, 1, &v.skyHorizon.r);
    glUniform2f(sky_.grid, kSkyColumns, kSkyRows);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, kSkyRows * kSkyColumns * 6);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void ScenePass::Shutdown() {
    for (auto& details : meshes_)
        for (GpuMesh& g : details) DeleteMesh(g);
    for (OwnMesh& m : ownMeshes_) DeleteMesh(m.gpu);
    ownMeshes_.clear();
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (instanceBuffers_[0]) glDeleteBuffers(kInstanceBuffers, instanceBuffers_.data());
    instanceBuffers_.fill(0);
    for (GLuint* p : {&sceneProgram_, &skyProgram_, &depthProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    emptyVao_ = instanceBuffer_ = shadowFbo_ = shadowTexture_ = 0;
    instanceCapacity_.fill(0);
    snapshotValid_ = false;
}

}  // namespace openhouse
