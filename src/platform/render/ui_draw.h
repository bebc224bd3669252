// Draws the game's UI draw commands with Dear ImGui's rasteriser: rounded panels with soft
// shadows and borders, rich text, icons and pictures.
//
//   UiDraw ui;  ui.BuildFonts(&atlas, dataDir, cacheDir, &warnings);  // before the atlas uploads
//   ui.Draw(frame.ui, lists.Background(), textures);                   // see UiLists
//
// Only ImGui's draw lists and font atlas are used here, never its widgets. Canvas units are
// turned into pixels with UIFrame::scale. Text is laid out whole (alignment and wrapping do
// not move while a label reveals itself) and then drawn up to its visible-character limit.
// Fonts: Quicksand Bold at a few pixel sizes in ImGui's atlas (see text_atlas.h); Font Awesome code
// points (icons, also inside text) come from an IconCache at the exact size drawn. Both are looked
// for below the data folder's fonts/ first, then where the system keeps them. Text is broken into
// lines and advanced by the layout's own line breaker (text_metrics.h), over the advances of the
// same files, so it is drawn in the lines the layout measured; ImGui only draws the glyphs.
// The font atlas is the caller's; this class only keeps pointers into it.
// Needs a current GL context from BuildFonts() on (the icon pages are GL textures).
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <string>
#include <vector>

#include "platform/render/icon_cache.h"
#include "platform/render/text_atlas.h"
#include "platform/scene/render_frame.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_metrics.h"

struct ImDrawList;
struct ImVec2;
struct ImFont;
struct ImFontAtlas;

namespace openhouse {

class TextureCache;

class UiDraw {
public:
    // Fills `atlas` with the text fonts (from the cache in `cacheDir` when it holds them; empty:
    // no cache) and loads the icon font. Missing font files are reported in `warnings` (one
    // line each); on the desktop ImGui's built-in font stands in for a missing text font, the
    // web build (whose page always packs the fonts) carries none and draws no text then.
    // Sizes up to 50 px are built: enough for a phone-sized window.
    // Atlas cache files built here (now or later) go to `later`, for the caller to write.
    void BuildFonts(ImFontAtlas* atlas, const std::string& dataDir, const std::string& cacheDir,
                    std::string* warnings, std::vector<CacheFile>* later = nullptr);
    // Larger windows want larger text: when text of `pixelSize` would be drawn from a smaller
    // font, the atlas is rebuilt with the sizes up to it (outside ImGui's frame; the atlas
    // must then be uploaded again). Cost: a few milliseconds, once per size step.
    bool NeedsLargerFont(float pixelSize) const;
    void AddLargerFonts(ImFontAtlas* atlas, float pixelSize, std::string* warnings);
    static float LargestTextPixels(const UIFrame& ui);

    // Draws ui.cmds from `first` on. A character or icon its font lacks is said once, the first
    // time it is drawn, in the warnings TakeWarnings hands over.
    void Draw(const UIFrame& ui, ImDrawList* list, TextureCache& textures, size_t first = 0);
    // Appends what Draw found since the last call (one line each) and forgets it.
    void TakeWarnings(std::string& into);
    // Whether a command covers the whole window with an opaque colour (a fade at black), and
    // the last one that does: nothing before it, 3D included, can show.
    static bool CoveredBy(const UIFrame& ui, float widthPx, float heightPx, size_t& cover);

    // One full-window rect, for fades drawn over everything.
    static void DrawFade(ImDrawList* list, Color color, float widthPx, float heightPx);

    // The font used for `pixelSize`: the smallest one at least that big, else the largest.
    ImFont* FontFor(float pixelSize) const;
    bool HasTextFont() const { return hasTextFont_; }
    // Whether the last atlas came from the cache file.
    bool AtlasFromCache() const { return lastOrigin_ == AtlasOrigin::Cached; }
    bool HasIconFont() const { return icons_.Loaded(); }
    void Shutdown() { icons_.Clear(); }

private:
    void DrawRect(const UIDrawCmd& cmd, float scale, ImDrawList* list);
    void DrawShadow(ImVec2 p0, ImVec2 p1, float radius, const UIDrawCmd& cmd, float scale,
                    ImDrawList* list);
    void DrawText(const UIDrawCmd& cmd, float scale, ImDrawList* list);
    void DrawIcon(const UIDrawCmd& cmd, float scale, ImDrawList* list);
    void DrawPicture(const UIDrawCmd& cmd, float scale, ImDrawList* list, TextureCache& textures);

    void BuildSizes(ImFontAtlas* atlas, size_t count, std::string* warnings);
    void NoteMissing(uint32_t codepoint, bool icon);

    std::string textBytes_;  // the text font file, read once; the atlas's fonts point into it
    std::string cacheDir_;
    std::vector<CacheFile>* later_ = nullptr;
    AtlasOrigin lastOrigin_ = AtlasOrigin::Built;
    std::vector<ImFont*> fonts_;  // ascending pixel size
    bool hasTextFont_ = false;
    IconCache icons_;
    // Scratch kept between frames so a steady frame does not allocate.
    UITextLayout layout_;
    std::vector<uint32_t> runColors_;
    std::vector<uint32_t> missing_;  // glyphs already said to be missing
    std::string warnings_;
};

}  // namespace openhouse
