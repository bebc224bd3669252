// The still list: each renderer's note of what it drew, and the rebuild when the list changed.
#include "platform/scene/still_items.h"

#include "platform/scene/mesh_renderer.h"

namespace openhouse {
namespace {

// Versions are unique over the process, so a renderer never mistakes one engine's list, or one
// from before a rebuild, for the list of today.
uint64_t g_listVersion = 0;

bool SameLook(const MeshRenderer::StillNote& n, const Material& m) {
    return n.color == m.color && n.unlit == m.unlit && n.picture == m.picture;
}

}  // namespace

void StillList::Begin() {
    stillNow_.clear();
    listedSeen_ = 0;
    changed_ = false;
}

bool StillList::Visit(MeshRenderer& r, std::vector<DrawItem>& moving) {
    const Mat4& world = r.DrawMatrix();
    const Material& material = r.DrawMaterial();
    MeshRenderer::StillNote& n = r.stillNote;
    const bool fresh = n.drawStamp == 0;
    if (fresh || n.drawStamp != r.DrawStamp() || n.material != &material || n.shape != r.shape ||
        !SameLook(n, material)) {
        n.drawStamp = r.DrawStamp();
        n.material = &material;
        n.shape = r.shape;
        n.color = material.color;
        n.picture = material.picture;
        n.unlit = material.unlit;
        n.quietFrames = fresh ? kStillFrames : 0;
    } else if (n.quietFrames < kStillFrames) {
        ++n.quietFrames;
    }
    const bool listed = n.listVersion != 0 && n.listVersion == items_.version;
    if (n.quietFrames < kStillFrames) {
        if (listed) changed_ = true;  // it leaves the list
        moving.push_back({r.shape, world, &material});
        return false;
    }
    stillNow_.push_back(&r);
    if (listed)
        ++listedSeen_;
    else
        changed_ = true;  // it joins
    return true;
}

void StillList::End() {
    // Every still renderer was in the list and all of the list was seen: nothing to do.
    if (!changed_ && listedSeen_ == items_.items.size()) return;
    items_.version = ++g_listVersion;
    items_.items.clear();
    for (MeshRenderer* r : stillNow_) {
        r->stillNote.listVersion = items_.version;
        items_.items.push_back({r->shape, r->DrawMatrix(), r->stillNote.material});
    }
}

}  // namespace openhouse
