// The mesh renderers that hold still, kept in one list from frame to frame, so that a frame
// does not rebuild, digest or upload what has not moved.
//
//   StillList still;
//   each frame:  still.Begin();
//                for each drawn mesh renderer r:  still.Visit(*r, frame.items);  // movers appended
//                still.End();   frame.still = &still.Items();
//
// A renderer is still from its first frame on (a set just loaded is still at once) and for as
// long as what it draws (shape, matrix, material and the material's look) stays the same; one
// that changes leaves the list at once and is drawn with the frame's own items until it has held
// still for kStillFrames frames again. The list is rebuilt, and its version renewed, only on a
// frame where a renderer joined, left or changed, or one in the list was not drawn at all;
// otherwise it is left as it is. Its material pointers are the renderers', valid while they live
// (as RenderFrame's are). Not here: lights, the scene's own meshes (they always move with the
// frame), drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/render_frame.h"

namespace openhouse {

class MeshRenderer;

class StillList {
public:
    // Frames (of drawing) a renderer must draw the same before it joins again: about half a
    // second, so that a prop that moves in steps does not join and leave at every step.
    static constexpr uint32_t kStillFrames = 30;

    void Begin();
    // One live, drawn renderer of this frame: kept in the list when still, else its item is
    // appended to `moving`. True when it is still.
    bool Visit(MeshRenderer& r, std::vector<DrawItem>& moving);
    void End();
    const StillItems& Items() const { return items_; }

private:
    StillItems items_;
    std::vector<MeshRenderer*> stillNow_;  // this frame's still renderers, in draw order
    size_t listedSeen_ = 0;                // of them, those already in the list
    bool changed_ = false;
};

}  // namespace openhouse
