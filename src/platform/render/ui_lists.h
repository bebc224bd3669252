// The UI's two draw lists (the UI under the developer overlay, and the overlay) and the draw
// data that hands them to DrawDataRenderer, without an ImGui context: only ImGui's draw-list
// and font code is used, so none of its window machinery is built in.
//
//   UiLists lists;  lists.SetFont(atlas, atlas->Fonts[0]);   // after each atlas build
//   lists.Begin(widthPx, heightPx);                           // every frame
//   ui.Draw(frame.ui, lists.Background(), ...);  overlay(lists.Foreground());
//   drawData.Draw(lists.End(), widthPx, heightPx);
//
// The lists are set up as ImGui's own frame would set up its background and foreground lists
// (same tessellation, anti-aliasing flags, clip and font texture), so they hold the same
// vertices. Owns the lists and their shared data; the atlas stays the caller's and must outlive
// the frame. The draw data is valid until the next Begin().
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <memory>

struct ImDrawData;
struct ImDrawList;
struct ImFont;
struct ImFontAtlas;

namespace openhouse {

class UiLists {
public:
    UiLists();
    ~UiLists();
    UiLists(const UiLists&) = delete;
    UiLists& operator=(const UiLists&) = delete;

    // The atlas's white pixel, line textures and texture, and the font used when none is given.
    void SetFont(const ImFontAtlas* atlas, ImFont* font);
    void Begin(int widthPx, int heightPx);
    ImDrawList* Background();
    ImDrawList* Foreground();
    // The non-empty lists, background first.
    const ImDrawData* End();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace openhouse
