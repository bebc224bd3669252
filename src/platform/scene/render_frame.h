// What one frame shows, handed from the engine to the renderer: no GL here.
//
//   RenderFrame frame;
//   engine.BuildRenderFrame(frame);     // cameras, lights, meshes, UI draw commands
//   renderer.Draw(frame, widthPx, heightPx);
//
// The engine fills it from the scene every window frame, drawn or not (frame_change.h tells
// whether it looks like the last one drawn); the renderer only reads it. What has not moved for
// a while comes as a kept list (StillItems) that the frame points at, not copied into it.
// Vectors are cleared and refilled, so a steady frame reuses their storage. Pointers inside point
// at scene data (materials, label texts) that lives at least until the frame has been drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace openhouse {

// Unit-sized shapes, centred on the origin unless said otherwise; DrawItem::world sizes them.
enum class PrimitiveShape : int32_t {
    Box,        // 1 x 1 x 1 cube
    GableRoof,  // triangular prism: base 1 (x) by 1 (z) at y = -0.5, ridge along x at y = +0.5
    Cylinder,   // radius 0.5, height 1, axis y
    Sphere,     // diameter 1
    Capsule,    // diameter 1, total height 2, axis y
    Plane,      // 1 x 1 in x and z at y = 0, facing +y
    Cone,       // base radius 0.5 at y = -0.5, apex at y = +0.5
};

struct Material {
    std::string id;
    Color color;
    std::string picture;  // path below the data folder, empty for none
    bool unlit = false;   // sky domes, glowing windows
};

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // unit length
    Vec2 uv;      // 0..1 across each face or around each round side
};

// A mesh of the scene's own (a face with its blend shapes applied), drawn like a primitive.
// `id` is unique for the process; `revision` changes whenever the vertices change, so the
// renderer uploads a mesh again only then. The index count never changes for an id.
struct MeshGeometry {
    uint64_t id = 0;
    uint64_t revision = 0;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangle list, wound like the primitives
    float radius = 0;               // of the sphere about the origin that holds every vertex
};

struct MeshItem {
    const MeshGeometry* geometry = nullptr;
    Mat4 world;
    const Material* material = nullptr;
};

struct DrawItem {
    PrimitiveShape shape = PrimitiveShape::Box;
    Mat4 world;
    const Material* material = nullptr;
};

struct RenderView {
    Vec3 position;
    Quat rotation;              // looks along local +Z, +Y up (left-handed world)
    float fieldOfViewDeg = 50;  // vertical
    float nearClip = 0.1f, farClip = 500;
    Color skyTop{0.45f, 0.70f, 0.95f, 1}, skyHorizon{0.85f, 0.92f, 0.98f, 1};
};

struct RenderLight {
    Vec3 direction{-0.4f, -1.0f, 0.5f};  // the way the light travels
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1.0f;
    Color ambient{0.45f, 0.48f, 0.55f, 1};
};

// UI in canvas units: the canvas is the 1080 x 1920 reference resolution fitted to the window
// (see UIFrame::scale), origin at the top left, y down.
struct UIRectF {
    float x = 0, y = 0, w = 0, h = 0;
};

// Window pixels along each edge that the interface keeps clear of: a phone's notch, status bar
// and home indicator. The 3D view and the backdrops still run under them.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
};

enum class TextAlign : int32_t { Left, Center, Right };
enum class TextVAlign : int32_t { Top, Middle, Bottom };

struct UIDrawCmd {
    enum class Kind : int32_t { Rect, Text, Icon, Picture };
    Kind kind = Kind::Rect;
    UIRectF rect;
    Color color;  // alpha already multiplied by every parent's alpha
    // Rect
    float cornerRadius = 0;
    bool squareTop = false, squareBottom = false;  // those two corners drawn without rounding
    float shadowSize = 0;  // soft drop shadow below the rect, canvas units; 0 for none
    float borderWidth = 0;
    Color borderColor{0, 0, 0, 0};
    // Text: rich text with <color=#RRGGBB[AA]> ... </color>, <b>, </b>; colour tags may stay open.
    const std::string* text = nullptr;
    float fontSize = 48;
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Middle;
    int32_t maxVisibleCharacters = -1;  // -1: all; counts visible characters, not tags
    bool wrap = true;
    // Icon: a Font Awesome code point drawn in `color`, fitted into rect
    uint32_t iconCodepoint = 0;
    // Picture: path below the data folder, tinted by `color`
    const std::string* picture = nullptr;
    // Rect: when not transparent, the colour at the bottom edge, shaded from `color` at the top
    // (square corners only).
    Color gradientBottom{0, 0, 0, 0};
    // Drawn only inside this canvas rectangle when clipped (a scrolling list's window).
    bool clipped = false;
    UIRectF clip;
};

struct UIFrame {
    float scale = 0.5f;           // window pixels per canvas unit
    Vec2 canvasSize{1080, 1920};  // window size divided by scale
    std::vector<UIDrawCmd> cmds;  // back to front
};

// Items that hold still, kept from frame to frame instead of being rebuilt with each one:
// `version` is renewed (unique over the process) whenever the list changes, so a renderer may
// keep what it made of the list until then. Drawn like RenderFrame::items.
struct StillItems {
    std::vector<DrawItem> items;
    uint64_t version = 0;
};

struct RenderFrame {
    RenderView view;
    RenderLight light;
    std::vector<DrawItem> items;        // what moves, or all of the 3D when `still` is null
    const StillItems* still = nullptr;  // what holds still: lives as long as `items` does
    std::vector<MeshItem> meshes;       // drawn after the primitives, lit the same way; no shadows
    UIFrame ui;
    // Window pixels the 3D view fills (a portrait page of a wide window); empty: the whole
    // window. What it leaves is drawn by the UI (a backdrop comes first in ui.cmds).
    UIRectF sceneViewport;
    // The viewport shows the top part of a view 1 / sceneTopShare times as tall: a page of a
    // wide window keeps the framing of a portrait column of its width. 1: the whole view.
    float sceneTopShare = 1;
    Color fadeOverlay{0, 0, 0, 0};  // unused by the engine unless a screen asks for it
};

}  // namespace openhouse
