// The pages of a window: one portrait column, or two pages side by side on wide windows.
#include "platform/ui/screen_layout.h"

#include <algorithm>
#include <cmath>

namespace openhouse {
namespace {

constexpr float kPageWidth = 1080;     // canvas units: the portrait reference width
constexpr float kColumnHeight = 1920;  // the portrait reference height
// Two pages from here on: a 7:5 window's pages are already larger than its single column would
// be by a third, and narrower windows (4:3) look better as one column than as two tall pages.
constexpr float kTwoPagesAspect = 1.4f;
// A page's edge this close to an inset counts as reaching it (window pixels).
constexpr float kTouching = 0.5f;

}  // namespace

ScreenLayout ScreenLayout::For(Vec2 windowPixels, const SafeInsets& insets) {
    ScreenLayout s;
    const float w = std::max(windowPixels.x, 1.0f), h = std::max(windowPixels.y, 1.0f);
    // Insets beyond half the window on either axis leave no room: they are ignored there.
    const float left = std::max(insets.left, 0.0f), right = std::max(insets.right, 0.0f);
    const float top = std::max(insets.top, 0.0f), bottom = std::max(insets.bottom, 0.0f);
    UIRectF safe{0, 0, w, h};
    if (left + right < w * 0.5f) safe.x = left, safe.w = w - left - right;
    if (top + bottom < h * 0.5f) safe.y = top, safe.h = h - top - bottom;

    UIRectF scene, panel, centre;  // window pixels
    s.twoPages = safe.w >= kTwoPagesAspect * safe.h;
    if (s.twoPages) {
        s.scale = std::min(safe.w / (2 * kPageWidth), safe.h / kPageWidth);
        const float pageW = kPageWidth * s.scale;
        const float x0 = safe.x + (safe.w - 2 * pageW) * 0.5f;
        scene = {x0, safe.y, pageW, safe.h};
        panel = {x0 + pageW, safe.y, pageW, safe.h};
        centre = {safe.x + (safe.w - pageW) * 0.5f, safe.y, pageW, safe.h};
    } else {
        // Never wider than 9:16: a wider portrait window (a tablet) keeps the column whole.
        const float columnW = std::min(safe.w, safe.h * kPageWidth / kColumnHeight);
        s.scale = columnW / kPageWidth;
        scene = {safe.x + (safe.w - columnW) * 0.5f, safe.y, columnW, safe.h};
        panel = centre = scene;
    }
    s.canvasSize = {w / s.scale, h / s.scale};
    // Exact reference values on the fitted side of a window without insets, whatever the
    // division gives.
    const float pages = s.twoPages ? 2 * kPageWidth : kPageWidth;
    if (safe.w == w && std::fabs(pages * s.scale - w) < 1e-3f * w) s.canvasSize.x = pages;
    const float tall = s.twoPages ? kPageWidth : kColumnHeight;
    if (safe.h == h && std::fabs(tall * s.scale - h) < 1e-3f * h) s.canvasSize.y = tall;
    s.scene = s.ToCanvas(scene);
    s.panel = s.ToCanvas(panel);
    s.centre = s.ToCanvas(centre);
    s.safe = s.ToCanvas(safe);
    // On the reference width exactly, whatever the division gives: layouts compare sizes.
    s.scene.w = s.panel.w = s.centre.w = kPageWidth;

    UIRectF v = scene;
    const float x1 = v.x + v.w, y1 = v.y + v.h;
    const float vx0 = v.x - kTouching <= safe.x ? 0 : v.x;
    const float vy0 = v.y - kTouching <= safe.y ? 0 : v.y;
    const float vx1 = x1 + kTouching >= safe.x + safe.w ? w : x1;
    const float vy1 = y1 + kTouching >= safe.y + safe.h ? h : y1;
    s.viewport = {vx0, vy0, vx1 - vx0, vy1 - vy0};
    const float columnH = s.viewport.w * kColumnHeight / kPageWidth;
    s.viewTopShare = s.twoPages ? std::min(1.0f, s.viewport.h / columnH) : 1.0f;
    return s;
}

UIRectF ScreenLayout::ToCanvas(const UIRectF& px) const {
    const float k = 1.0f / scale;
    return {px.x * k, px.y * k, px.w * k, px.h * k};
}

}  // namespace openhouse
