// The 3D part of a frame: the frame's primitives lit by its one light with a soft shadow map
// around what the camera looks at, then the sky behind them, hazed towards the horizon.
//
//   ScenePass scene;  scene.Init(&textures, &error);   // with a current GL context
//   scene.Draw(frame, widthPx, heightPx, targetFbo);    // colour and depth of targetFbo
//
// World and view conventions are RenderFrame's: left-handed, +Y up, cameras look along +Z.
// Items outside the view are skipped; round shapes small on screen use a coarser mesh. Opaque
// items are drawn instanced, one draw per shape and picture, nearest first; see-through ones
// (colour alpha below 1) follow from far to near without writing depth. The shadow map is redrawn
// only when a caster moved by more than a texel or two centimetres, or the region around the
// view left the one the map covers (or shrank well inside it). The scene's own meshes (faces
// with blend shapes) are drawn one call each after the opaque batches, opaque and casting no
// shadow; their vertices are uploaded again only when they changed. Owns its GL programs, meshes,
// instance buffer and the shadow map; pictures come from the TextureCache it is given.
// A steady frame allocates nothing: scratch lists keep their storage.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include "platform/render/gl_api.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/primitive_mesh.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

class TextureCache;

class ScenePass {
public:
    bool Init(TextureCache* textures, std::string* error);
    void Draw(const RenderFrame& frame, int widthPx, int heightPx, GLuint targetFbo);
    void Shutdown();

    void SetShadows(bool on) { shadowsWanted_ = on; }
    bool Shadows() const { return shadowsWanted_ && shadowFbo_ != 0; }
    // What the last Draw did, for the developer overlay and benchmarks.
    struct Stats {
        int visible = 0, culled = 0, draws = 0;
        bool shadowRedrawn = false;
    };
    const Stats& LastStats() const { return stats_; }

    // One instance as the vertex shader reads it (attribute locations 3 to 10).
    struct Instance {
        float model[16];
        float color[4];
        float normal[12];  // cofactor columns; normal[3] carries the unlit flag
    };

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Camera {
        glm::mat4 view, projection, viewProjection;
        glm::vec3 position, forward;
        float nearClip, farClip;
        float pixelsPerUnit;  // screen pixels one metre spans one metre ahead
        // Half the view's width and height one metre ahead, of the whole view even when only
        // its top part is drawn (RenderFrame::sceneTopShare).
        float tanX, tanY;
    };
    // A run of instances drawn with one call: same shape, picture and handedness.
    struct Batch {
        uint32_t key;  // shape, mirrored, picture slot; sorts batches
        int first, count;
        GLuint texture;
        float nearest;  // view depth of its nearest member
    };
    struct Visible {
        uint64_t order;   // batch key, then depth: one sort groups and orders
        uint32_t staged;  // its instance in staged_
        uint32_t key;
        float depth;
        bool clear;  // see-through
    };

    Camera MakeCamera(const RenderView& v, int w, int h, float topShare) const;
    // The light's view of a region around what the camera sees.
    struct ShadowView {
        glm::mat4 viewProjection{1};
        glm::vec3 toLight{0, 1, 0}, centre{0};
        float radius = 0;      // metres
        float texelWorld = 0;  // metres one map texel spans
    };
    // The light's view of the shadow casters the camera can see (the map's present one when it
    // still covers them); false when there are none.
    bool FitShadow(const RenderFrame& frame, const Camera& cam, glm::vec3 toLight,
                   ShadowView& out) const;
    // Haze distances (metres): fully hazed where the ground ends, if a ground is in view.
    glm::vec2 FogRange(const RenderFrame& frame, const Camera& cam) const;
    void Collect(const RenderFrame& frame, const Camera& cam);
    void DrawShadowMap(const glm::mat4& lightViewProjection);
    bool ShadowMapStale(const glm::mat4& lightViewProjection, float texelWorld) const;
    void KeepShadowSnapshot(const ShadowView& light);
    void DrawSky(const RenderFrame& frame, const Camera& cam);
    void SetFrameUniforms(const RenderFrame& frame, const Camera& cam, bool shadows,
                          const glm::mat4& lightViewProjection, float texelWorld);
    void DrawBatches(const std::vector<Batch>& batches, bool sceneProgram);
    // The scene's own meshes (RenderFrame::meshes): one draw each, after the opaque batches.
    void CollectMeshes(const RenderFrame& frame, const Camera& cam);
    void DrawOwnMeshes();
    static void FillMesh(GpuMesh& g, const std::vector<MeshVertex>& vertices,
                         const std::vector<uint16_t>& indices, GLenum usage);
    static void DeleteMesh(GpuMesh& g);
    void PointInstances(int first);
    uint32_t PictureSlot(const Material& mat);
    void Upload();

    TextureCache* textures_ = nullptr;
    GLuint sceneProgram_ = 0, skyProgram_ = 0, depthProgram_ = 0, emptyVao_ = 0;
    static constexpr int kInstanceBuffers = 3;
    std::array<GLuint, kInstanceBuffers> instanceBuffers_{};
    std::array<size_t, kInstanceBuffers> instanceCapacity_{};  // bytes each holds
    int ring_ = 0;
    GLuint instanceBuffer_ = 0;  // this frame's
    struct {
        GLint viewProjection, picture, hasPicture, toLight, lightColor, ambient, skyFill,
            groundFill, cameraPosition, fogColor, fogRange, shadowMap, lightViewProjection,
            shadowOn, shadowTexel;
    } u_{};
    struct {
        GLint inverse, top, horizon, grid;
    } sky_{};
    struct {
        GLint lightViewProjection;
    } depth_{};
    std::array<std::array<GpuMesh, 2>, kPrimitiveShapeCount> meshes_{};  // full, far detail
    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    bool shadowsWanted_ = true;
    // What the shadow map was drawn from: the light's view and each caster batch's key, size
    // and instance transforms.
    bool snapshotValid_ = false;
    ShadowView snapshot_;
    std::vector<uint32_t> snapshotKeys_;
    std::vector<int> snapshotCounts_;
    std::vector<std::array<float, 16>> snapshotModels_;
    Stats stats_;

    // Per-frame scratch, kept so steady frames do not allocate.
    std::vector<Instance> instances_, staged_;
    std::vector<Visible> visible_;
    std::vector<Batch> opaque_, transparent_, casters_;
    std::vector<GLuint> pictureSlots_;  // texture per picture slot of this frame
    struct OwnMesh {
        uint64_t id = 0, revision = 0;
        GpuMesh gpu;
        bool used = false;  // in this frame
    };
    struct OwnDraw {
        size_t mesh;   // in ownMeshes_
        int instance;  // in instances_
        GLuint texture;
        bool mirrored;
    };
    std::vector<OwnMesh> ownMeshes_;
    std::vector<OwnDraw> ownDraws_;
};

}  // namespace openhouse
