// Sky, shadow map and lit primitives.
#include "platform/render/scene_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl_shader.h"
#include "platform/render/texture_cache.h"

namespace openhouse {
namespace {

const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

// Lambert with a slight wrap, a flat ambient and a sky/ground hemisphere fill, so faces
// turned away from the sun keep their colour instead of going flat grey. Shadows only take
// the sun away; ambient and fill still reach into them, which keeps them soft and coloured.
const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uPicture;
uniform float uUnlit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyFill;
uniform vec3 uGroundFill;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uLightViewProjection;
uniform float uShadowOn;
uniform vec2 uShadowTexel;  // one texel: in texture units, in world units
out vec4 outColor;

const float kShadowStrength = 0.8;  // shadows keep a little sun: softer, not black

// Rolls brightness above 0.9 off towards 1 by scaling the whole colour, so a bright lit
// face keeps its hue and saturation instead of washing out to white.
vec3 Shoulder(vec3 c) {
    float peak = max(c.r, max(c.g, c.b));
    if (peak <= 0.9) return c;
    float over = peak - 0.9;
    return c * ((0.9 + over / (1.0 + over * 10.0)) / peak);
}

// Twelve taps on a disc a few texels wide, each filtered by the hardware comparison: soft
// edges that hide the map's texel steps.
const vec2 kDisc[12] = vec2[12](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float SunVisibility(vec3 n) {
    if (uShadowOn < 0.5) return 1.0;
    vec4 ls = uLightViewProjection * vec4(vWorld + n * (uShadowTexel.y * 2.5), 1.0);
    vec3 c = ls.xyz / ls.w * 0.5 + 0.5;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    float lit = 0.0;
    for (int i = 0; i < 12; ++i)
        lit += texture(uShadowMap, vec3(c.xy + kDisc[i] * (uShadowTexel.x * 2.5), c.z));
    lit /= 12.0;
    // Fade out towards the edge of the map instead of stopping at a line.
    vec2 d = abs(c.xy * 2.0 - 1.0);
    return mix(lit, 1.0, smoothstep(0.9, 1.0, max(d.x, d.y)));
}

void main() {
    vec4 base = uColor * texture(uPicture, vUv);
    vec3 color = base.rgb;
    if (uUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        float facing = dot(n, uToLight);
        float diffuse = clamp((facing + 0.1) / 1.1, 0.0, 1.0);
        if (diffuse > 0.0) diffuse *= mix(1.0 - kShadowStrength, 1.0, SunVisibility(n));
        vec3 fill = mix(uGroundFill, uSkyFill, n.y * 0.5 + 0.5);
        color = Shoulder(color * (uAmbient + fill + uLightColor * diffuse));
    }
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPosition));
    outColor = vec4(mix(color, uFogColor, fog), base.a);
}
)";

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * (uModel * vec4(aPosition, 1.0)); }
)";

const char* const kDepthFragment = R"(
void main() {}
)";

const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vNdc = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(vNdc, 0.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewRotationProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 outColor;
void main() {
    vec4 p = uInverseViewRotationProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w);
    vec3 c = mix(uSkyHorizon, uSkyTop, pow(clamp(dir.y, 0.0, 1.0), 0.6));
    if (dir.y < 0.0) c = mix(uSkyHorizon, uSkyHorizon * 0.9, clamp(-dir.y * 3.0, 0.0, 1.0));
    // A little noise keeps the wide, slow gradient from banding on 8-bit screens.
    float n = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    outColor = vec4(c + (n - 0.5) / 255.0, 1.0);
}
)";

// Lighting weights: the share of each term that reaches a surface.
constexpr float kAmbientWeight = 0.8f;
constexpr float kHemisphereWeight = 0.25f;
constexpr float kSunWeight = 0.9f;
const glm::vec3 kGroundBounce{0.55f, 0.5f, 0.42f};

constexpr int kShadowMapSize = 2048;
constexpr float kShadowDistance = 40.0f;      // metres of view that receive shadows
constexpr float kShadowCasterMargin = 40.0f;  // casters this far behind the region still count

glm::mat4 ToGlm(const Mat4& m) {
    return glm::make_mat4(m.m);
}
glm::vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}

const Material& MaterialOf(const DrawItem& item) {
    static const Material kFallback{"", Color{0.8f, 0.8f, 0.8f, 1}, "", false};
    return item.material ? *item.material : kFallback;
}

// Unlit things (sky domes, glowing panes) and mostly clear ones cast no shadow.
bool CastsShadow(const DrawItem& item) {
    const Material& mat = MaterialOf(item);
    const int shape = static_cast<int>(item.shape);
    return !mat.unlit && mat.color.a >= 0.5f && shape >= 0 && shape < kPrimitiveShapeCount;
}

}  // namespace

bool ScenePass::Init(TextureCache* textures, std::string* error) {
    textures_ = textures;
    sceneProgram_ = BuildProgram(kSceneVertex, kSceneFragment, error);
    skyProgram_ = sceneProgram_ ? BuildProgram(kSkyVertex, kSkyFragment, error) : 0;
    depthProgram_ = skyProgram_ ? BuildProgram(kDepthVertex, kDepthFragment, error) : 0;
    if (!sceneProgram_ || !skyProgram_ || !depthProgram_) return false;

    auto loc = [&](const char* n) { return glGetUniformLocation(sceneProgram_, n); };
    u_.model = loc("uModel");
    u_.normalMatrix = loc("uNormalMatrix");
    u_.viewProjection = loc("uViewProjection");
    u_.color = loc("uColor");
    u_.picture = loc("uPicture");
    u_.unlit = loc("uUnlit");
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
    depth_.model = glGetUniformLocation(depthProgram_, "uModel");
    depth_.lightViewProjection = glGetUniformLocation(depthProgram_, "uLightViewProjection");

    glGenVertexArrays(1, &emptyVao_);
    for (int s = 0; s < kPrimitiveShapeCount; ++s) {
        MeshData data = BuildPrimitiveMesh(static_cast<PrimitiveShape>(s));
        GpuMesh& g = meshes_[static_cast<size_t>(s)];
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertex);
        auto attrib = [&](GLuint index, GLint size, size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
        };
        attrib(0, 3, offsetof(MeshVertex, position));
        attrib(1, 3, offsetof(MeshVertex, normal));
        attrib(2, 2, offsetof(MeshVertex, uv));
        g.indexCount = static_cast<GLsizei>(data.indices.size());
    }
    glBindVertexArray(0);

    // Shadow map: a depth texture read with hardware comparison and filtering.
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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
    return true;
}

ScenePass::Camera ScenePass::MakeCamera(const RenderView& v, int w, int h) const {
    Camera c;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    c.nearClip = std::max(v.nearClip, 1e-3f);
    c.farClip = std::max(v.farClip, c.nearClip * 2);
    c.projection = glm::perspective(glm::radians(std::clamp(v.fieldOfViewDeg, 1.0f, 179.0f)),
                                    aspect, c.nearClip, c.farClip);
    // Cameras look along +Z in a left-handed world; GL's eye space looks along -Z.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    const Quat rotation = v.rotation.Normalized();
    const Mat4 world = Mat4::TRS(v.position, rotation, Vec3::One());
    c.view = flipZ * ToGlm(world.AffineInverse());
    c.viewProjection = c.projection * c.view;
    c.position = {v.position.x, v.position.y, v.position.z};
    Vec3 f = rotation * Vec3::Forward();
    c.forward = {f.x, f.y, f.z};
    return c;
}

bool ScenePass::FitShadow(const RenderFrame& frame, const Camera& cam, glm::vec3 toLight,
                          glm::mat4& lightViewProjection, float& texelWorld) const {
    // Region 1: a sphere around the view up to kShadowDistance, centred where it is equally
    // far from the near and the far corners.
    const float n = cam.nearClip, f = std::min(cam.farClip, kShadowDistance);
    const float tanY = 1.0f / cam.projection[1][1], tanX = 1.0f / cam.projection[0][0];
    const float k2 = tanX * tanX + tanY * tanY;
    const float along = std::min(f, (f + n) * (1 + k2) * 0.5f);
    const float viewRadius = std::sqrt((f - along) * (f - along) + f * f * k2);
    const glm::vec3 viewCentre = cam.position + cam.forward * along;
    // Region 2: the bounds of everything that casts. Planes only receive (a lawn would
    // otherwise stretch the map over the whole ground).
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const DrawItem& item : frame.items) {
        if (!CastsShadow(item) || item.shape == PrimitiveShape::Plane) continue;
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
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // Half-metre steps of size keep the map from swimming as the camera or the scene moves.
    const float radius = std::max(1.0f, std::ceil(glm::length(hi - lo) * 0.5f * 2.0f) * 0.5f);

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
    lightViewProjection = vp;
    texelWorld = 2 * radius / kShadowMapSize;
    return true;
}

void ScenePass::Draw(const RenderFrame& frame, int w, int h, GLuint targetFbo) {
    const Camera cam = MakeCamera(frame.view, w, h);
    Vec3 tl = (-frame.light.direction).Normalized();
    if (tl.Length() < 0.5f) tl = Vec3::Up();
    const glm::vec3 toLight{tl.x, tl.y, tl.z};

    glm::mat4 lightViewProjection(1);
    float texelWorld = 0;
    const bool shadows = Shadows() && frame.light.intensity > 0 &&
                         FitShadow(frame, cam, toLight, lightViewProjection, texelWorld);
    if (shadows) DrawShadowMap(frame, lightViewProjection);

    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawSky(frame, cam);
    if (!frame.items.empty()) DrawItems(frame, cam, shadows, lightViewProjection, texelWorld);
}

void ScenePass::DrawShadowMap(const RenderFrame& frame, const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depth_.lightViewProjection, 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    for (const DrawItem& item : frame.items) {
        if (!CastsShadow(item)) continue;
        glUniformMatrix4fv(depth_.model, 1, GL_FALSE, item.world.m);
        const GpuMesh& g = meshes_[static_cast<size_t>(item.shape)];
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void ScenePass::DrawSky(const RenderFrame& frame, const Camera& cam) {
    const RenderView& v = frame.view;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glm::mat4 viewRotation = cam.view;
    viewRotation[3] = glm::vec4(0, 0, 0, 1);
    glUniformMatrix4fv(sky_.inverse, 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(cam.projection * viewRotation)));
    glUniform3fv(sky_.top, 1, &v.skyTop.r);
    glUniform3fv(sky_.horizon, 1, &v.skyHorizon.r);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void ScenePass::DrawItems(const RenderFrame& frame, const Camera& cam, bool shadows,
                          const glm::mat4& lightViewProjection, float texelWorld) {
    const RenderView& v = frame.view;
    const RenderLight& l = frame.light;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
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
    // Haze only far away: it softens the horizon without greying the street.
    glUniform2f(u_.fogRange, cam.farClip * 0.35f, cam.farClip);

    glUniform1f(u_.shadowOn, shadows ? 1.0f : 0.0f);
    glUniformMatrix4fv(u_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform2f(u_.shadowTexel, 1.0f / kShadowMapSize, texelWorld);
    glUniform1i(u_.picture, 0);
    glUniform1i(u_.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);

    transparent_.clear();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        if (MaterialOf(item).color.a < 0.999f) {
            glm::vec4 e =
                cam.view * glm::vec4(item.world.m[12], item.world.m[13], item.world.m[14], 1);
            transparent_.emplace_back(e.z,
                                      i);  // eye space looks along -z: more negative is farther
            continue;
        }
        DrawOne(item);
    }
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const auto& entry : transparent_) DrawOne(frame.items[entry.second]);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void ScenePass::DrawOne(const DrawItem& item) {
    const int shape = static_cast<int>(item.shape);
    if (shape < 0 || shape >= kPrimitiveShapeCount) return;
    const Material& mat = MaterialOf(item);
    const glm::mat4 model = ToGlm(item.world);
    const glm::mat3 linear(model);
    const float det = glm::determinant(linear);
    if (std::fabs(det) < 1e-12f) return;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    // The mirrored view turns outward-facing triangles clockwise on screen; a mirrored item
    // turns them back.
    glFrontFace(det > 0 ? GL_CW : GL_CCW);
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(u_.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    glUniform1f(u_.unlit, mat.unlit ? 1.0f : 0.0f);
    const GpuTexture& tex = mat.picture.empty() ? textures_->White() : textures_->Get(mat.picture);
    glBindTexture(GL_TEXTURE_2D, tex.id);
    const GpuMesh& g = meshes_[static_cast<size_t>(shape)];
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr);
}

void ScenePass::Shutdown() {
    for (GpuMesh& g : meshes_) {
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ibo) glDeleteBuffers(1, &g.ibo);
        g = {};
    }
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    for (GLuint* p : {&sceneProgram_, &skyProgram_, &depthProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    emptyVao_ = shadowFbo_ = shadowTexture_ = 0;
}

}  // namespace openhouse
