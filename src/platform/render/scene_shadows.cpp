// The scene pass's shadows: areas of still casters, the set's world-fixed map fitted to the
// area in view, the movers' small map, and the still items the movers' shadows fall on.
//
// Sections, in order:
//   tuning     map sizes, areas, margins, tolerances
//   areas      still casters grouped by nearness, once per still list
//   set map    fitted to the areas around the view: the same for every camera in them
//   movers     fitted to the movers that cast, kept while they hold still within a texel
//   receivers  still items in view that the movers' shadows can reach, and their rectangle
//   drawing    a map from its casters
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/scene_math.h"
#include "platform/render/scene_pass.h"

namespace openhouse {

using scene_math::LightView;
using scene_math::TransformBox;

namespace {

// Still casters closer than this (metres, about) share an area: a room, a street. Areas apart
// by more than this get maps of their own, so the office's texels are not the street's.
constexpr float kAreaGap = 8.0f;
// An area wider than this is cut to a window of this width, fixed in the world and moved in
// steps of a quarter of it, so its texels stay small enough (metres).
constexpr float kMaxShadowExtent = 140.0f;
// The close-up: items in view this near the camera and no larger (metres) make its box, which is
// this much wider all round and, fresh, this much larger than needed, so that it is kept a while.
constexpr float kCloseReach = 30.0f;
constexpr float kCloseItemRadius = 12.0f;
constexpr float kCloseMargin = 0.5f;
constexpr float kCloseSlack = 1.2f;
// Metres of view in front of the camera that receive shadows.
constexpr float kShadowDistance = 18.0f;
// Casters this far towards the light beyond a region still count (metres).
constexpr float kCasterMargin = 40.0f;
// The movers' map: their casters' box plus a margin for the filter taps, its near and far
// planes in steps, the far one this far below the casters as the light goes (metres): the
// customer's shadow falls on the floor under them.
constexpr float kMoverMargin = 0.15f;
constexpr float kMoverStep = 1.0f;
constexpr float kMoverShadowReach = 3.0f;
// Movers this far outside the view's shadow region may still cast into it (metres).
constexpr float kMoverReach = 10.0f;
// Casters moving less than this (metres, or one map texel if that is more) leave the movers'
// map as it is: a customer breathing moves about a centimetre and a half.
constexpr float kShadowMoveTolerance = 0.02f;
constexpr uint32_t kNoArea = ~0u;

constexpr float kShapeReach[] = {0.867f, 0.867f, 0.708f, 0.5f, 1.0f, 0.708f, 0.708f};

bool BoxesTouch(const glm::vec3& alo, const glm::vec3& ahi, const glm::vec3& blo,
                const glm::vec3& bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z &&
           blo.z <= ahi.z;
}

float BoxSphereDistance(const glm::vec3& lo, const glm::vec3& hi, const glm::vec3& c) {
    return glm::length(glm::max(glm::max(lo - c, c - hi), glm::vec3(0)));
}

uint32_t Root(std::vector<uint32_t>& parent, uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

// ---- areas ----

void ScenePass::FindAreas() {
    areas_.clear();
    areaOf_.assign(still_.size(), kNoArea);
    std::vector<uint32_t> parent(still_.size());
    for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
    // Casters whose boxes, grown by half the gap, share a cell of the ground's grid join.
    std::unordered_map<uint64_t, uint32_t> cells;
    for (uint32_t i = 0; i < still_.size(); ++i) {
        const Prepared& p = still_[i];
        if (!p.casts) continue;
        const int x0 = static_cast<int>(std::floor((p.lo.x - kAreaGap * 0.5f) / kAreaGap));
        const int x1 = static_cast<int>(std::floor((p.hi.x + kAreaGap * 0.5f) / kAreaGap));
        const int z0 = static_cast<int>(std::floor((p.lo.z - kAreaGap * 0.5f) / kAreaGap));
        const int z1 = static_cast<int>(std::floor((p.hi.z + kAreaGap * 0.5f) / kAreaGap));
        // A box too large for the grid (a whole ground) joins by its corners alone.
        const int stepX = std::max(1, (x1 - x0) / 64), stepZ = std::max(1, (z1 - z0) / 64);
        for (int x = x0; x <= x1; x += stepX)
            for (int z = z0; z <= z1; z += stepZ) {
                const uint64_t cell = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) |
                                      static_cast<uint32_t>(z);
                auto [at, fresh] = cells.emplace(cell, i);
                if (!fresh) parent[Root(parent, i)] = Root(parent, at->second);
            }
    }
    std::unordered_map<uint32_t, uint32_t> areaOfRoot;
    for (uint32_t i = 0; i < still_.size(); ++i) {
        const Prepared& p = still_[i];
        if (!p.casts) continue;
        auto [at, fresh] =
            areaOfRoot.emplace(Root(parent, i), static_cast<uint32_t>(areas_.size()));
        if (fresh) areas_.push_back({p.lo, p.hi});
        Area& a = areas_[at->second];
        a.lo = glm::min(a.lo, p.lo);
        a.hi = glm::max(a.hi, p.hi);
        areaOf_[i] = at->second;
    }
}

// A sphere around what the camera sees up to kShadowDistance, centred where it is equally far
// from the near and the far corners.
void ScenePass::ViewShadowRegion(glm::vec3& centre, float& radius) const {
    const float n = cam_.nearClip, f = std::min(cam_.farClip, kShadowDistance);
    const float tanY = 1.0f / cam_.projection[1][1], tanX = 1.0f / cam_.projection[0][0];
    const float k2 = tanX * tanX + tanY * tanY;
    const float along = std::min(f, (f + n) * (1 + k2) * 0.5f);
    radius = std::sqrt((f - along) * (f - along) + f * f * k2);
    centre = cam_.position + cam_.forward * along;
}

// ---- set map ----

// The areas the view's shadow region touches, as one box; the light's view of it. The box
// depends on the still casters alone (and, for an area wider than a window, on the window the
// view is in), so every camera in the same areas gets the same map.
bool ScenePass::FitSetShadow(ShadowMap& out) const {
    glm::vec3 viewCentre;
    float viewRadius = 0;
    ViewShadowRegion(viewCentre, viewRadius);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const Area& a : areas_) {
        if (BoxSphereDistance(a.lo, a.hi, viewCentre) > viewRadius) continue;
        lo = glm::min(lo, a.lo);
        hi = glm::max(hi, a.hi);
    }
    if (lo.x > hi.x) return false;
    if (std::max(hi.x - lo.x, hi.z - lo.z) > kMaxShadowExtent) {
        const float step = kMaxShadowExtent * 0.25f;
        const glm::vec3 at = glm::round(viewCentre / step) * step;
        const glm::vec3 half(kMaxShadowExtent * 0.5f, 0, kMaxShadowExtent * 0.5f);
        lo = glm::max(lo, glm::vec3(at.x - half.x, lo.y, at.z - half.z));
        hi = glm::min(hi, glm::vec3(at.x + half.x, hi.y, at.z + half.z));
    }
    // Half-metre steps: a piece of furniture moved inside the room leaves the box as it is.
    lo = glm::floor(lo * 2.0f) * 0.5f;
    hi = glm::ceil(hi * 2.0f) * 0.5f;
    out.lo = out.worldLo = lo;
    out.hi = out.worldHi = hi;
    out.toLight = toLight_;
    const glm::mat4 view = LightView(toLight_, (lo + hi) * 0.5f);
    glm::vec3 llo, lhi;
    TransformBox(view, lo, hi, llo, lhi);
    out.viewProjection =
        glm::ortho(llo.x, lhi.x, llo.y, lhi.y, -(lhi.z + kCasterMargin), -(llo.z - 1.0f)) * view;
    out.texelWorld = std::max(lhi.x - llo.x, lhi.y - llo.y) / static_cast<float>(setMap_.size);
    return true;
}

// What the camera sees close up: the light's box around the still items in view near it (not
// the ground, nor anything as large), square, a little larger than needed in half-metre steps
// and kept while it still holds them and is not much larger; on the light's frame about the
// world's origin, its texels on a grid, as the movers' map's are.
bool ScenePass::FitCloseShadow(ShadowMap& out) const {
    const glm::mat4 view = LightView(toLight_, glm::vec3(0));
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const Prepared* p : stillInView_) {
        if (p->radius > kCloseItemRadius ||
            glm::length(p->centre - cam_.position) - p->radius > kCloseReach)
            continue;
        glm::vec3 a, b;
        TransformBox(view, p->lo, p->hi, a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
    }
    if (lo.x > hi.x) return false;
    const float need = std::max(hi.x - lo.x, hi.y - lo.y) + 2 * kCloseMargin;
    const float side = std::ceil(need * kCloseSlack * 2.0f) * 0.5f;
    const ShadowMap& now = closeMap_;
    const float nowSide = now.hi.x - now.lo.x;
    if (now.drawn && now.toLight == toLight_ && nowSide <= need * 1.6f &&
        lo.x - kCloseMargin >= now.lo.x && hi.x + kCloseMargin <= now.hi.x &&
        lo.y - kCloseMargin >= now.lo.y && hi.y + kCloseMargin <= now.hi.y && lo.z >= now.lo.z &&
        hi.z <= now.hi.z - kCasterMargin) {
        out = now;
        return true;
    }
    const float texel = side / static_cast<float>(closeMap_.size);
    const glm::vec2 centre = glm::vec2(lo + hi) * 0.5f;
    const glm::vec2 x0 = glm::round((centre - side * 0.5f) / texel) * texel;
    out.lo = glm::vec3(x0, std::floor(lo.z - 1.0f));
    out.hi = glm::vec3(x0 + side, std::ceil(hi.z) + kCasterMargin);
    out.toLight = toLight_;
    out.viewProjection =
        glm::ortho(out.lo.x, out.hi.x, out.lo.y, out.hi.y, -out.hi.z, -out.lo.z) * view;
    out.texelWorld = texel;
    // The casters it holds: those in the world box around the light's box.
    TransformBox(glm::inverse(view), out.lo, out.hi, out.worldLo, out.worldHi);
    return true;
}

void ScenePass::CollectSetCasters(const ShadowMap& fit, std::vector<Batch>& into) {
    visible_.clear();
    for (const Prepared& p : still_) {
        if (!p.casts || !BoxesTouch(p.lo, p.hi, fit.worldLo, fit.worldHi)) continue;
        const uint32_t key = ShadowKey(p);
        visible_.push_back({(static_cast<uint64_t>(key) << 32), &p, key, 0});
    }
    SortIntoBatches(visible_, into, instances_, false);
}

// ---- movers ----

// The movers that cast near the view, their instances appended as batches, and the map around
// them. Its texels lie on a grid fixed in the light's frame about the world's origin, one grid
// per map width (a power of two metres), so that wherever the map is placed a texel holds the
// same depth: a map moved along with a customer, or kept from a frame before, shades as a fresh
// one. It is placed anew only when they leave it.
bool ScenePass::FitMoverShadow(ShadowMap& out) {
    glm::vec3 viewCentre;
    float viewRadius = 0;
    ViewShadowRegion(viewCentre, viewRadius);
    const glm::mat4 view = LightView(toLight_, glm::vec3(0));
    glm::vec3 lo(1e30f), hi(-1e30f);
    visible_.clear();
    for (const Prepared& p : movers_) {
        if (!p.casts || glm::length(p.centre - viewCentre) > viewRadius + kMoverReach + p.radius)
            continue;
        glm::vec3 a, b;
        TransformBox(view, p.lo, p.hi, a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
        const uint32_t key = ShadowKey(p);
        visible_.push_back({(static_cast<uint64_t>(key) << 32), &p, key, 0});
    }
    if (visible_.empty()) return false;
    SortIntoBatches(visible_, moverCasters_, instances_, false);
    const float needed = std::max(hi.x - lo.x, hi.y - lo.y) + 2 * kMoverMargin;
    const float width = std::exp2(std::ceil(std::log2(std::max(needed, 1.0f))));
    const float texel = width / static_cast<float>(moverMap_.size);
    // The near and far planes in steps too, so that depths are quantised alike; beyond the far
    // plane (a few metres below the casters, as the light goes) their shadow falls on nothing.
    const float top = std::ceil((hi.z + 1.0f) / kMoverStep) * kMoverStep;
    const float bottom = std::floor((lo.z - kMoverShadowReach) / kMoverStep) * kMoverStep;
    const ShadowMap& now = moverMap_;
    glm::vec3 mlo, mhi;
    if (now.drawn && now.toLight == toLight_ && now.hi.x - now.lo.x == width && now.hi.z == top &&
        lo.x - kMoverMargin >= now.lo.x && lo.y - kMoverMargin >= now.lo.y &&
        hi.x + kMoverMargin <= now.hi.x && hi.y + kMoverMargin <= now.hi.y) {
        mlo = now.lo, mhi = now.hi;
    } else {
        const glm::vec2 centre = glm::vec2(lo + hi) * 0.5f;
        mlo = glm::vec3(glm::round((centre - width * 0.5f) / texel) * texel, bottom);
        mhi = glm::vec3(mlo.x + width, mlo.y + width, top);
    }
    // The column the casters' shadow can fall in: their own box in the light's frame, grown by
    // the taps' reach, down to the far plane.
    moverColumnLo_ = glm::vec3(lo.x - kMoverMargin, lo.y - kMoverMargin, bottom);
    moverColumnHi_ = glm::vec3(hi.x + kMoverMargin, hi.y + kMoverMargin, hi.z);
    out.lo = mlo, out.hi = mhi;
    out.toLight = toLight_;
    out.viewProjection = glm::ortho(mlo.x, mhi.x, mlo.y, mhi.y, -mhi.z, -mlo.z) * view;
    out.texelWorld = texel;
    return true;
}

// Whether the movers' map must be drawn again: another light's view, other casters, or one
// moved farther than the tolerance since it was drawn.
bool ScenePass::MoversMoved(const ShadowMap& fit) const {
    if (fit.viewProjection != moverMap_.viewProjection) return true;
    if (moverKeys_.size() != moverCasters_.size()) return true;
    for (size_t b = 0; b < moverCasters_.size(); ++b)
        if (moverKeys_[b] != moverCasters_[b].key || moverCounts_[b] != moverCasters_[b].count)
            return true;
    const float tolerance = std::max(moverMap_.texelWorld, kShadowMoveTolerance);
    size_t k = 0;
    for (const Batch& b : moverCasters_) {
        const float reach = kShapeReach[static_cast<int>(b.key & 7u)];
        for (int j = 0; j < b.count; ++j, ++k) {
            const float* now = instances_[static_cast<size_t>(b.first + j)].model;
            const float* then = moverModels_[k].data();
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

void ScenePass::KeepMoverSnapshot() {
    moverKeys_.clear();
    moverCounts_.clear();
    moverModels_.clear();
    for (const Batch& b : moverCasters_) {
        moverKeys_.push_back(b.key);
        moverCounts_.push_back(b.count);
        for (int j = 0; j < b.count; ++j) {
            std::array<float, 16> m;
            std::memcpy(m.data(), instances_[static_cast<size_t>(b.first + j)].model, sizeof m);
            moverModels_.push_back(m);
        }
    }
}

// ---- receivers ----

// The still items in view that reach into the movers' shadow: the part of each that lies in
// the column under the casters, as the light sees it, adds its pixels to the rectangle they are
// drawn again in.
void ScenePass::CollectReceivers() {
    const glm::mat4 view = LightView(toLight_, glm::vec3(0));
    const glm::vec3 across(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    const glm::vec3& lo = moverColumnLo_;
    const glm::vec3& hi = moverColumnHi_;
    // The column's sides, top and bottom, each as (normal, limit): dot(normal, p) <= limit inside.
    const glm::vec4 column[6] = {{-across, -lo.x}, {across, hi.x},   {-up, -lo.y},
                                 {up, hi.y},       {toLight_, hi.z}, {-toLight_, -lo.z}};
    visible_.clear();
    for (const Prepared* p : stillInView_) {
        glm::vec3 a, b;
        TransformBox(view, p->lo, p->hi, a, b);
        if (b.x < lo.x || a.x > hi.x || b.y < lo.y || a.y > hi.y || a.z > hi.z || b.z < lo.z)
            continue;
        const Rect r = ClippedScreenRect(*p, column);
        if (r.Empty()) continue;
        receiverRect_.Add(r);
        visible_.push_back(Opaque(*p, glm::dot(p->centre - cam_.position, cam_.forward)));
    }
    SortIntoBatches(visible_, receiverBatches_, instances_, false);
}

// The pixels of the part of an item's box inside all six `planes`: each face of the box clipped
// by each plane in turn, and what is left of them on screen.
ScenePass::Rect ScenePass::ClippedScreenRect(const Prepared& p, const glm::vec4 planes[6]) const {
    const float* m = p.instance.model;
    const glm::vec3 x = scene_math::Column(m, 0), y = scene_math::Column(m, 1),
                    z = scene_math::Column(m, 2), c = scene_math::Column(m, 3);
    const float ySpan = HalfHeight(PreparedShape(p));
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = c + x * ((i & 1) ? 0.5f : -0.5f) + y * ((i & 2) ? ySpan : -ySpan) +
                    z * ((i & 4) ? 0.5f : -0.5f);
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    Rect r;
    for (const auto& face : kFaces) {
        // A quad cut by six planes keeps at most ten corners.
        glm::vec3 poly[12], next[12];
        int n = 4;
        for (int k = 0; k < 4; ++k) poly[k] = corner[face[k]];
        for (int q = 0; q < 6 && n > 0; ++q) {
            const glm::vec3 normal(planes[q]);
            const float limit = planes[q].w;
            int kept = 0;
            for (int k = 0; k < n; ++k) {
                const glm::vec3& from = poly[k];
                const glm::vec3& to = poly[(k + 1) % n];
                const float df = glm::dot(normal, from) - limit, dt = glm::dot(normal, to) - limit;
                if (df <= 0) next[kept++] = from;
                if ((df <= 0) != (dt <= 0)) next[kept++] = from + (to - from) * (df / (df - dt));
            }
            n = kept;
            for (int k = 0; k < n; ++k) poly[k] = next[k];
        }
        for (int k = 0; k < n; ++k) r.Add(ScreenRect(poly[k], poly[k]));
    }
    return r;
}

// ---- drawing ----

bool ScenePass::MakeShadowMap(ShadowMap& map, int size) {
    map.size = size;
    glGenTextures(1, &map.texture);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &map.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void ScenePass::DrawShadowMap(ShadowMap& map, const ShadowMap& fit,
                              const std::vector<Batch>& casters) {
    map.viewProjection = fit.viewProjection;
    map.toLight = fit.toLight;
    map.lo = fit.lo, map.hi = fit.hi;
    map.texelWorld = fit.texelWorld;
    map.worldLo = fit.worldLo, map.worldHi = fit.worldHi;
    map.stillVersion = stillVersion_;
    map.stamp = ++shadowStamps_;
    map.drawn = true;
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, map.size, map.size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depth_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(map.viewProjection));
    DrawBatches(casters, frameBuffer_, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

}  // namespace openhouse
