// A small hard-coded frame host for drawing checks and the frame-time benchmark: a house
// with a gable roof on a lawn, two trees, a waiting customer, and a UI panel with a coloured
// budget line, an icon row, a picture, a button and a black badge.
//
//   HarnessHost host;  host.hideText = true;      // labels drawn with no visible characters
//   RunWindowed(host, options, &error);
//
// Every position here is chosen so a check can find it: the house fills the screen centre,
// the badge (kBadge) is pure black, the budget line's amount is kBudgetGreen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/engine/engine.h"
#include "platform/engine/frame_loop.h"
#include "platform/scene/render_frame.h"

namespace openhouse::harness {

// Queues one fixed 3D scene and its UI command list for a window loop, the same on every frame
// unless the window size or a switch changes. The constructor fills the materials and label
// strings once; each BuildRenderFrame call then empties the frame it is given, sets the camera,
// adds the items and appends the UI commands. The frame keeps pointers to this host's materials
// and strings, so the host must outlive it and stay in place while it is in use. These rectangles
// are in canvas units: multiply by the frame's ui.scale for window pixels.
inline constexpr Color kBudgetGreen{0x7B / 255.0f, 0xF0 / 255.0f, 0, 1};
inline constexpr UIRectF kBadge{40, 1700, 160, 160};
inline constexpr UIRectF kBudgetLine{100, 250, 880, 80};
inline constexpr UIRectF kButton{240, 1480, 600, 170};
inline constexpr UIRectF kPictureRect{780, 330, 160, 160};

class HarnessHost : public FrameHost {
public:
    // The services a window loop feeds (input, focus, sound); the frames are this host's own.
    Engine services{EngineOptions{}};
    // Read on each build, so it can be switched between frames. Icons ignore it.
    bool hideText = false;
    std::string picturePath;  // a picture for the panel and the sign, empty for none

    HarnessHost() {
        auto mat = [](const char* id, Color c, bool unlit = false) {
            Material m;
            m.id = id;
            m.color = c;
            m.unlit = unlit;
            return m;
        };
        lawn_ = mat("lawn", {0.56f, 0.80f, 0.42f, 1});
        path_ = mat("path", {0.86f, 0.82f, 0.74f, 1});
        walls_ = mat("walls", {0.98f, 0.93f, 0.84f, 1});
        roof_ = mat("roof", {0.87f, 0.40f, 0.33f, 1});
        door_ = mat("door", {0.45f, 0.30f, 0.22f, 1});
        // The one unlit material: its colour does not depend on the light.
        window_ = mat("window", {0.72f, 0.88f, 1.0f, 1}, true);
        trunk_ = mat("trunk", {0.55f, 0.38f, 0.26f, 1});
        leaves_ = mat("leaves", {0.36f, 0.68f, 0.36f, 1});
        pine_ = mat("pine", {0.25f, 0.56f, 0.42f, 1});
        customer_ = mat("customer", {0.35f, 0.55f, 0.95f, 1});
        sign_ = mat("sign", {1, 1, 1, 1});
        glass_ = mat("glass", {0.6f, 0.8f, 1.0f, 0.45f});
        title_ = "Sunny Cottage";
        // The hex in the tag must stay equal to kBudgetGreen, or a check looking for that colour
        // misses the amount.
        budget_ = "Budget: <color=#7BF000>$300.0K";
        bedrooms_ = "3 bedrooms  <b>2</b> baths";
        button_ = "Show house";
    }

    // The time step is ignored; only the count moves on.
    void Step(float) override { ++frames_; }
    void EndOfFrame() override {}
    bool WantsQuit() const override { return false; }
    int64_t FrameCount() const override { return frames_; }
    std::string DebugSummary() const override { return "harness scene"; }

    void BuildRenderFrame(RenderFrame& f, Vec2 px) override {
        // Copied on every build, so a path set or emptied after construction reaches the sign too.
        sign_.picture = picturePath;
        // The caller may pass the same frame again; without clearing, the items and commands would
        // pile up.
        f.items.clear();
        f.ui.cmds.clear();
        f.view.position = {6.5f, 5.2f, -13.0f};
        f.view.rotation = Quat::LookRotation(Vec3{0, 1.6f, 0} - f.view.position);
        f.view.fieldOfViewDeg = 50;

        auto item = [&](PrimitiveShape s, Vec3 p, Vec3 size, const Material& m, Quat r = Quat{}) {
            f.items.push_back({s, Mat4::TRS(p, r, size), &m});
        };
        item(PrimitiveShape::Plane, {0, 0, 0}, {80, 1, 80}, lawn_);
        // Raised 0.01 above the lawn so the two flat planes do not fight for the same depth.
        item(PrimitiveShape::Plane, {0, 0.01f, -4.5f}, {1.4f, 1, 5}, path_);
        item(PrimitiveShape::Box, {0, 1.5f, 0}, {5, 3, 4}, walls_);
        // Centre 3.9 less half of 1.8 puts the eaves at 3.0, the top of the walls (1.5 + 3 / 2).
        // Change one and the other must follow.
        item(PrimitiveShape::GableRoof, {0, 3.9f, 0}, {5.6f, 1.8f, 4.6f}, roof_);
        item(PrimitiveShape::Box, {1.5f, 4.2f, 0.6f}, {0.5f, 1.4f, 0.5f}, walls_);
        // The wall's front is at z = -2; the door reaches -2.07, so it stands out instead of
        // sharing the wall's surface. The windows do the same.
        item(PrimitiveShape::Box, {0, 0.95f, -2.02f}, {0.9f, 1.9f, 0.1f}, door_);
        item(PrimitiveShape::Box, {-1.6f, 1.8f, -2.02f}, {1.0f, 0.9f, 0.06f}, window_);
        item(PrimitiveShape::Box, {1.6f, 1.8f, -2.02f}, {1.0f, 0.9f, 0.06f}, window_);
        item(PrimitiveShape::Box, {2.52f, 1.8f, 0}, {0.06f, 0.9f, 1.2f}, window_);
        item(PrimitiveShape::Cylinder, {4.6f, 0.9f, -0.5f}, {0.4f, 1.8f, 0.4f}, trunk_);
        item(PrimitiveShape::Sphere, {4.6f, 2.7f, -0.5f}, {2.4f, 2.4f, 2.4f}, leaves_);
        item(PrimitiveShape::Cylinder, {-4.4f, 0.4f, 0.5f}, {0.35f, 0.8f, 0.35f}, trunk_);
        item(PrimitiveShape::Cone, {-4.4f, 2.2f, 0.5f}, {2.0f, 3.0f, 2.0f}, pine_);
        item(PrimitiveShape::Capsule, {2.0f, 0.9f, -5.0f}, {0.7f, 0.9f, 0.7f}, customer_);
        item(PrimitiveShape::Box, {-1.9f, 1.1f, -3.6f}, {1.2f, 0.8f, 0.08f}, sign_,
             Quat::Euler(0, -15, 0));
        item(PrimitiveShape::Box, {-1.9f, 0.35f, -3.6f}, {0.08f, 0.7f, 0.08f}, trunk_);
        // The only see-through item, queued after all the opaque ones.
        item(PrimitiveShape::Sphere, {3.6f, 0.6f, -4.0f}, {1.2f, 1.2f, 1.2f}, glass_);

        // UI: the 1080 x 1920 canvas fitted to the window.
        f.ui.scale = std::min(px.x / 1080.0f, px.y / 1920.0f);
        // The smaller ratio wins, so the canvas is never less than 1080 x 1920 and the spare axis
        // grows. A 540 x 480 window gives min(0.5, 0.25) = 0.25 and a canvas of 2160 x 1920. Both
        // sides of px must be above zero, since the scale divides here.
        f.ui.canvasSize = {px.x / f.ui.scale, px.y / f.ui.scale};
        UIDrawCmd panel;
        panel.rect = {60, 80, 960, 440};
        panel.color = {1, 1, 1, 0.94f};
        panel.cornerRadius = 40;
        panel.shadowSize = 36;
        panel.borderWidth = 4;
        panel.borderColor = {0.35f, 0.55f, 0.95f, 1};
        f.ui.cmds.push_back(panel);
        text(f, title_, {100, 110, 880, 120}, 84, {0.18f, 0.20f, 0.30f, 1}, TextAlign::Center);
        text(f, budget_, kBudgetLine, 60, {0.25f, 0.27f, 0.35f, 1}, TextAlign::Left);
        icon(f, 0xF236, {100, 360, 90, 80}, {0.35f, 0.55f, 0.95f, 1});
        text(f, bedrooms_, {210, 350, 560, 100}, 52, {0.25f, 0.27f, 0.35f, 1}, TextAlign::Left);
        if (!picturePath.empty()) {
            UIDrawCmd pic;
            pic.kind = UIDrawCmd::Kind::Picture;
            pic.rect = kPictureRect;
            pic.picture = &picturePath;
            pic.cornerRadius = 24;
            f.ui.cmds.push_back(pic);
        }
        UIDrawCmd button;
        button.rect = kButton;
        button.color = {1.0f, 0.62f, 0.22f, 1};
        // Half the button's height of 170, for fully round ends.
        button.cornerRadius = 85;
        button.shadowSize = 30;
        f.ui.cmds.push_back(button);
        icon(f, 0xF015, {kButton.x + 60, kButton.y + 45, 90, 80}, {1, 1, 1, 1});
        // The label's box is centred 45 units right of the button's middle (120 + 450 / 2 = 345
        // against 300), making room for the icon.
        text(f, button_, {kButton.x + 120, kButton.y, kButton.w - 150, kButton.h}, 66, {1, 1, 1, 1},
             TextAlign::Center);
        UIDrawCmd badge;
        badge.rect = kBadge;
        badge.color = {0, 0, 0, 1};
        badge.cornerRadius = 30;
        f.ui.cmds.push_back(badge);
        // Alpha 0 keeps the badge pure black: any yellow here would show that a transparent icon
        // was drawn.
        icon(f, 0xF005, {kBadge.x + 50, kBadge.y + 50, 60, 60}, {1, 0.85f, 0.2f, 0});  // invisible
    }

private:
    // Keeps the address of s, so pass a member string: a literal would make a temporary that is
    // gone before the frame is drawn. Hidden text still queues its command, with a limit of 0
    // characters, so the list has the same length and order either way.
    void text(RenderFrame& f, const std::string& s, UIRectF r, float size, Color c, TextAlign a) {
        UIDrawCmd t;
        t.kind = UIDrawCmd::Kind::Text;
        t.rect = r;
        t.text = &s;
        t.fontSize = size;
        t.color = c;
        t.align = a;
        t.maxVisibleCharacters = hideText ? 0 : -1;
        f.ui.cmds.push_back(t);
    }
    static void icon(RenderFrame& f, uint32_t cp, UIRectF r, Color c) {
        UIDrawCmd i;
        i.kind = UIDrawCmd::Kind::Icon;
        i.rect = r;
        i.iconCodepoint = cp;
        i.color = c;
        f.ui.cmds.push_back(i);
    }

    int64_t frames_ = 0;
    Material lawn_, path_, walls_, roof_, door_, window_, trunk_, leaves_, pine_, customer_, sign_,
        glass_;
    std::string title_, budget_, bedrooms_, button_;
};

}  // namespace openhouse::harness
