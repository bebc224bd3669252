// Where the interface and the 3D view go in a window of any shape: the portrait pages the
// screens are laid out on, the scale of the 1080-unit-wide reference canvas, and the part of the
// window the 3D view fills.
//
//   ScreenLayout s = ScreenLayout::For({2532, 1170}, {0, 141, 63, 141});  // a turned phone
//   s.twoPages;        // true: the scene page beside the panel page
//   s.scene, s.panel;  // canvas units, clear of the insets
//   s.viewport;        // window pixels: the 3D view
//
// A window no wider than 7:5 shows one portrait column, 1080 units wide and as tall as the
// safe area (taller than 1920 on a tall phone), centred, with the window's sides beyond 9:16
// left to a backdrop. A wider one (a turned phone, a desktop window) shows two such pages side
// by side, centred: the scene page (the 3D view and what is anchored to it) and the panel page
// (the cards with the controls, see UIArea::Panel). Either way the controls keep the size they
// have on a portrait phone. The insets (a notch, a status bar, a home indicator) are kept clear
// by every page; only the 3D view, and what is laid out on the whole window (backdrops, fades),
// runs under them. Pure arithmetic: no state, nothing drawn.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

struct ScreenLayout {
    float scale = 0.5f;           // window pixels per canvas unit
    Vec2 canvasSize{1080, 1920};  // the whole window in canvas units
    bool twoPages = false;
    // Canvas units, origin at the window's top left. In one column all three are the column;
    // `centre` is a page's width centred in the safe area (overlays and cards that belong to
    // neither page).
    UIRectF scene, panel, centre;
    UIRectF safe;  // the window less its insets
    // Window pixels: the scene page, reaching the window's edge wherever the page reaches the
    // insets (the 3D view runs under the notch, not beside the pages).
    UIRectF viewport;
    // The share of a portrait column's view (9:16, the viewport's width) that the viewport
    // shows, from the top: a page keeps the framing the portrait screen has. 1 in a column.
    float viewTopShare = 1;

    static ScreenLayout For(Vec2 windowPixels, const SafeInsets& insets);
    // Window pixels to the canvas: the rectangle in canvas units.
    UIRectF ToCanvas(const UIRectF& pixels) const;
};

}  // namespace openhouse
