// Draw on demand: whether a frame would put a different picture on screen than the last one
// drawn, so a window loop can keep the picture it has instead of drawing the same one again.
//
//   FrameChange change;
//   // each frame, after BuildRenderFrame:
//   if (change.NeedsDraw(frame, {widthPx, heightPx, overlayOpen, overlayText, samples, scale3d},
//                        input))
//       draw and present;   // else keep the picture and wait for input or about a frame
//
// A frame's look is a 64-bit digest of everything the renderer reads from it (the view, the
// light, each item's shape, matrix and material colour, picture and lighting, the version of the
// kept list of still items rather than its items, each mesh's id, revision and matrix, each UI
// command with its text and picture, the fade) and of what it draws besides the frame (the
// drawable size, the developer overlay, the multisampling, the 3D render scale).
// Animations, camera blends, text reveals and fades change the frame, so they draw again
// without anything kept dirty by hand. Pure logic: nothing here draws, waits or reads input.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/render_frame.h"

namespace openhouse {

// What the renderer draws besides the frame itself.
struct FrameSurround {
    int widthPx = 0, heightPx = 0;
    bool overlayOpen = false;
    std::string_view overlayText;  // read only while overlayOpen
    int samples = 0;               // multisampling of the 3D picture
    float renderScale = 1;         // the 3D picture's size as a share of the window's
};

// Equal digests mean equal pictures (up to a 2^-64 chance); a frame that differs from another
// in a single value always has a different digest.
uint64_t FrameDigest(const RenderFrame& frame, const FrameSurround& around);

class FrameChange {
public:
    // True when this frame must be drawn: the first one, one with input (the player expects an
    // answer, and a window event may have spoilt the picture), or one that looks different from
    // the last frame drawn. A frame answered false is counted as kept.
    bool NeedsDraw(const RenderFrame& frame, const FrameSurround& around, bool inputArrived);

    int64_t drawn() const { return drawn_; }
    int64_t kept() const { return kept_; }

private:
    uint64_t last_ = 0;
    bool known_ = false;
    int64_t drawn_ = 0, kept_ = 0;
};

}  // namespace openhouse
