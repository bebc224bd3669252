// The 3D part of a frame: the frame's primitives lit by its one light with soft shadows, then
// the sky behind them, hazed towards the horizon.
//
//   ScenePass scene;  scene.Init(&textures, &error);          // with a current GL context
//   scene.Draw(frame, widthPx, heightPx, {targetFbo, keptFbo, targetsMade});
//
// World and view conventions are RenderFrame's: left-handed, +Y up, cameras look along +Z.
//
// The still items (RenderFrame::still) are drawn once into a kept picture of colour and depth
// (`keptFbo`, the target's twin), again only when they, the camera, the light or the targets
// change; each frame copies back the part of it that what moves dirtied, and draws over it only
// what moves: the frame's own items and meshes, whatever is see-through, and the still items the
// movers' shadows fall on, inside the rectangle those shadows cover. Without a kept target (0)
// every frame draws everything; the picture is the same.
//
// The set's shadows come from a map world-fixed over the area of still casters the camera is
// in (the office, the street), drawn again only when those casters, the light or the area
// change, so a moving camera never redraws it; while the camera holds still, a close-up of what
// it sees is laid over it where that is clearly finer (the designer's room), handing over across
// its rim. What moves casts into a small map fitted around it, redrawn only when a caster moved
// by more than a texel or two centimetres. Each map is read with four filtered taps.
//
// Items outside the view or under half a pixel are skipped (the still ones first in blocks of the
// ground's grid); round shapes small on screen use a coarser mesh. Opaque items are drawn
// instanced, one draw per shape and picture, nearest first; see-through ones (colour alpha below 1)
// follow from far to near without writing depth. The scene's own meshes (faces with blend shapes)
// are drawn one call each after the opaque batches, casting no shadow; their vertices are uploaded
// again only when they changed. Owns its GL programs, meshes, instance buffers and shadow maps
// (made in Init; the scene's own meshes when one first appears); pictures come from the
// TextureCache it is given. A steady frame allocates nothing.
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

// Where a frame's 3D goes: the target it is drawn in, and the kept twin of the same size, kind
// and format that holds the still items' picture (0: none, everything is drawn every frame).
// `made` changes whenever either was made anew, which loses what the twin held.
struct SceneTargets {
    GLuint target = 0, kept = 0;
    uint64_t made = 0;
};

class ScenePass {
public:
    bool Init(TextureCache* textures, std::string* error);
    void Draw(const RenderFrame& frame, int widthPx, int heightPx, const SceneTargets& targets);
    void Shutdown();

    void SetShadows(bool on) { shadowsWanted_ = on; }
    bool Shadows() const { return shadowsWanted_ && setMap_.fbo != 0; }
    // What the last Draw did, for the developer overlay and benchmarks.
    struct Stats {
        int visible = 0, culled = 0, draws = 0;
        bool shadowRedrawn = false;       // the set's shadow map
        bool closeShadow = false;         // its close-up was laid over it
        bool closeShadowRedrawn = false;  // the close-up
        bool moverShadowRedrawn = false;  // the movers' small map
        bool stillRedrawn = false;        // the kept picture of the still items (else copied)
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
    // An item made ready to draw once: its instance and what culling, batching and the shadow
    // maps ask of it. Still items keep theirs until the still list changes.
    struct Prepared {
        Instance instance;
        glm::vec3 centre, lo, hi;  // bounding sphere's centre; world box
        float radius;
        uint32_t key;  // shape, mirrored, picture slot (the far detail is chosen per view)
        bool clear, casts, round, ground;
    };
    // A run of instances drawn with one call: same shape, detail, picture and handedness.
    struct Batch {
        uint32_t key;
        int first, count;
        GLuint texture;
        float nearest;  // view depth of its nearest member
    };
    struct Visible {
        uint64_t order;  // batch key, then depth: one sort groups and orders
        const Prepared* item;
        uint32_t key;
        float depth;
    };
    // Pixels of the 3D target, x and y from the bottom left, ends excluded; empty when x0 >= x1.
    struct Rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
        void Add(const Rect& r);
    };
    // A shadow map: a depth texture read with hardware comparison and filtering, and the
    // light's view it was drawn from.
    struct ShadowMap {
        GLuint fbo = 0, texture = 0;
        int size = 0;
        bool drawn = false;
        glm::mat4 viewProjection{1};
        glm::vec3 toLight{0, 1, 0};
        glm::vec3 lo{0}, hi{0};  // the region it covers: a world box (set) or light box (others)
        glm::vec3 worldLo{0}, worldHi{0};  // the world box its casters are taken from
        float texelWorld = 0;              // metres one texel spans
        uint64_t stillVersion = 0;         // the still list it was drawn from
        uint64_t stamp = 0;                // renewed at each drawing
    };

    Camera MakeCamera(const RenderView& v, int w, int h, float topShare) const;
    // init
    static bool MakeShadowMap(ShadowMap& map, int size);
    static void FillMesh(GpuMesh& g, const std::vector<MeshVertex>& vertices,
                         const std::vector<uint16_t>& indices, GLenum usage);
    static void DeleteMesh(GpuMesh& g);
    // view
    Camera MakeCamera(const RenderView& v, int w, int h) const;
    glm::vec2 FogRange(const Camera& cam) const;
    Rect ScreenRect(const glm::vec3& lo, const glm::vec3& hi) const;
    Rect ScreenRect(const glm::mat4& toWorld, const glm::vec3& lo, const glm::vec3& hi) const;
    void ViewShadowRegion(glm::vec3& centre, float& radius) const;
    // items
    bool Prepare(const DrawItem& item, Prepared& out);
    uint32_t PictureSlot(const Material& mat);
    void PrepareStill(const StillItems& still);
    void PrepareMovers(const std::vector<DrawItem>& items);
    bool InView(const Prepared& p, float& depth) const;
    uint32_t ViewKey(const Prepared& p, float depth) const;
    static uint32_t ShadowKey(const Prepared& p);
    static PrimitiveShape PreparedShape(const Prepared& p);
    static float HalfHeight(PrimitiveShape shape);
    Visible Opaque(const Prepared& p, float depth) const;
    Visible SeeThrough(const Prepared& p, float depth) const;
    void SortIntoBatches(std::vector<Visible>& visible, std::vector<Batch>& batches,
                         std::vector<Instance>& into, bool opaque);
    void CollectStill();
    void CollectMovers(Rect& dirty);
    void CollectMeshes(const RenderFrame& frame, Rect& dirty);
    // shadows (scene_shadows.cpp)
    void FindAreas();
    bool FitSetShadow(ShadowMap& out) const;
    bool FitCloseShadow(ShadowMap& out) const;
    void CollectSetCasters(const ShadowMap& fit, std::vector<Batch>& into);
    bool FitMoverShadow(ShadowMap& out);
    bool MoversMoved(const ShadowMap& fit) const;
    void KeepMoverSnapshot();
    void CollectReceivers();
    Rect ClippedScreenRect(const Prepared& p, const glm::vec4 planes[6]) const;
    void DrawShadowMap(ShadowMap& map, const ShadowMap& fit, const std::vector<Batch>& casters);
    // drawing
    static void Upload(GLuint buffer, size_t& capacity, const std::vector<Instance>& instances);
    void UploadFrame();
    static void PointInstances(int first);
    void SetFrameUniforms(const RenderFrame& frame, bool moverShadow);
    void OpaqueState(GLuint fbo);
    void DrawBatches(const std::vector<Batch>& batches, GLuint buffer, bool sceneProgram);
    void DrawOwnMeshes();
    void DrawSky(const RenderFrame& frame);
    void DrawStill(const RenderFrame& frame, GLuint fbo);
    static bool CopyKept(GLuint from, GLuint to, const Rect& r);
    void DrawMovers(const RenderFrame& frame, GLuint fbo);

    // The set's map covers the whole area in view with 2048 texels of 16-bit depth (8 MB), the
    // close-up what a camera holding still sees (1024 texels, 2 MB), the movers' map a customer
    // or two (512 texels, half a megabyte).
    static constexpr int kSetShadowMapSize = 2048, kCloseShadowMapSize = 1024,
                         kMoverShadowMapSize = 512;

    TextureCache* textures_ = nullptr;
    // The scene program's variants, by what they read besides the set's map (shaders/
    // scene.vert), and the one SetFrameUniforms chose for the draws that follow.
    static constexpr size_t kWithMovers = 1, kWithClose = 2, kSceneVariants = 4;
    struct SceneProgram {
        GLuint id = 0;
        struct {
            GLint viewProjection, picture, hasPicture, toLight, lightColor, ambient, skyFill,
                groundFill, cameraPosition, fogColor, fogRange, shadowMap, moverMap, closeMap,
                lightViewProjection, moverViewProjection, closeViewProjection, shadowOn,
                shadowTexel, closeTexel;
        } u{};
    };
    std::array<SceneProgram, kSceneVariants> scene_{};
    const SceneProgram* current_ = nullptr;
    GLuint skyProgram_ = 0, depthProgram_ = 0, emptyVao_ = 0;
    // This frame's movers, receivers, see-through items and casters, written a few buffers in
    // turn; the still items' buffer is written only when the kept picture is drawn again.
    static constexpr int kFrameBuffers = 3;
    std::array<GLuint, kFrameBuffers> frameBuffers_{};
    std::array<size_t, kFrameBuffers> frameCapacity_{};  // bytes each holds
    int ring_ = 0;
    GLuint frameBuffer_ = 0;  // this frame's
    GLuint stillBuffer_ = 0;
    size_t stillCapacity_ = 0;
    struct {
        GLint inverse, top, horizon, grid;
    } sky_{};
    struct {
        GLint lightViewProjection;
    } depth_{};
    std::array<std::array<GpuMesh, 2>, kPrimitiveShapeCount> meshes_{};  // full, far detail
    bool shadowsWanted_ = true;
    Stats stats_;

    // Per draw: the target's size, the camera, its haze and which shadows are on.
    int targetW_ = 1, targetH_ = 1;
    Camera cam_{};
    std::array<glm::vec4, 6> frustum_{};  // the view's planes, normals inwards
    glm::vec2 fog_{0};
    glm::vec3 toLight_{0, 1, 0};
    bool shadowsOn_ = false, moverOn_ = false;
    int draws_ = 0;

    // The still items, prepared when the list changed, and what the view made of them.
    uint64_t stillVersion_ = 0;
    bool stillKnown_ = false;
    std::vector<Prepared> still_;
    std::vector<uint32_t> stillGround_;  // their level planes, for the haze
    // Neighbours on the ground's grid, culled as one before their items are: a run of still_.
    struct Cluster {
        glm::vec3 lo, hi, centre;
        float radius;
        uint32_t first, count;
    };
    std::vector<Cluster> clusters_;
    std::vector<Batch> stillOpaque_;                         // in stillBuffer_
    std::vector<const Prepared*> stillInView_, stillClear_;  // opaque and see-through in view
    std::vector<Instance> stillInstances_;
    int stillVisible_ = 0, stillCulled_ = 0;
    // A host that hands over no still list: its items, kept as one while they do not change.
    StillItems adopted_;
    uint64_t adoptedDigest_ = 0, adoptions_ = 0;
    bool adoptedKnown_ = false;
    // What the still items' view was collected for, and what the kept picture was drawn from
    // (plain values without padding, compared whole).
    struct CollectKey {
        RenderView view;
        int32_t w = 0, h = 0;
        uint64_t stillVersion = 0;
        glm::vec2 fog{0};
    };
    struct KeptKey {
        CollectKey collect;
        RenderLight light;
        uint64_t made = 0, setShadow = 0, closeShadow = 0;
    };
    static_assert(sizeof(CollectKey) == sizeof(RenderView) + 24 &&
                      sizeof(KeptKey) == sizeof(CollectKey) + sizeof(RenderLight) + 24,
                  "the keys are compared whole: no padding may hide in them");
    bool collectValid_ = false, keptValid_ = false;
    CollectKey collected_;
    KeptKey kept_;
    // The last frame's key, and whether it differed from the one before: a camera in motion.
    KeptKey lastKey_;
    bool lastKeyKnown_ = false, changedLastFrame_ = false;
    Rect dirty_;  // what was drawn over the copy last frame
    bool copyFailed_ = false;

    // Shadows: the set's map, fitted to the areas of still casters, its close-up while the camera
    // holds still (when that is finer), the one in use, and the movers'. The camera as last drawn
    // tells whether it holds still.
    ShadowMap setMap_, closeMap_, moverMap_;
    bool setOn_ = false, closeOn_ = false;
    uint64_t shadowStamps_ = 0;
    RenderView lastView_;
    int lastW_ = 0, lastH_ = 0;
    bool lastViewKnown_ = false;
    // The close-up fitted to the view as it holds still, for the still list it was fitted to.
    ShadowMap closeFit_;
    uint64_t closeFitVersion_ = 0;
    bool closeFitKnown_ = false, closeFitOk_ = false;
    struct Area {
        glm::vec3 lo, hi;
    };
    std::vector<Area> areas_;
    std::vector<uint32_t> areaOf_;  // per still item, its area; ~0u when it casts none
    // The movers' map: the casters it was drawn from, to tell when they moved, and the column
    // their shadow can fall in (a box in the light's frame about the world's origin).
    std::vector<Batch> moverCasters_;
    std::vector<uint32_t> moverKeys_;
    std::vector<int> moverCounts_;
    std::vector<std::array<float, 16>> moverModels_;
    glm::vec3 moverColumnLo_{0}, moverColumnHi_{0};
    std::vector<Batch> receiverBatches_;
    Rect receiverRect_;

    // Per-frame scratch, kept so steady frames do not allocate.
    std::vector<Prepared> movers_;
    std::vector<Instance> instances_;  // this frame's, into frameBuffer_
    std::vector<Visible> visible_, clearVisible_;
    std::vector<Batch> opaque_, transparent_, casters_, closeCasters_;
    std::vector<GLuint> pictureSlots_;  // texture per picture slot, kept while textures live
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
