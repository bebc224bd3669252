// Icon glyphs (Font Awesome code points) rasterised on demand at the size they are drawn,
// packed into small GL texture pages.
//
//   IconCache icons;  icons.Load(fontPath);              // once, with a current GL context
//   if (const IconGlyph* g = icons.Get(0xF015, 90.0f))   // home icon for a 90 px line
//       draw(g->texture, g->uv0, g->uv1, pen + g->offset * scale, ...);
//
// Sizes come in steps about 19% apart and a glyph is drawn from the step at or above the
// size asked for, so it stays crisp at any size while only the icons actually shown cost
// texture memory (a text atlas with every icon at every size would take tens of megabytes).
// Pages hold coverage only (one channel, read as white with coverage in alpha), for tinting. Owns
// its textures; Clear() frees them while the context is current.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include "platform/render/gl_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace openhouse {

struct IconGlyph {
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // At `size` pixels: ink box relative to the pen on the baseline (y down), and advance.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float advance = 0;
    float size = 0;  // the size it was rasterised at
};

class IconCache {
public:
    IconCache();
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    bool Load(const std::string& fontPath);
    bool Loaded() const { return !font_.empty(); }
    bool Has(uint32_t codepoint) const;
    // The glyph for drawing at `pixelSize`; nullptr when the font has no such icon.
    const IconGlyph* Get(uint32_t codepoint, float pixelSize);
    // The font size at which the icon's ink box just fits w x h pixels; 0 when it has no ink.
    float SizeToFit(uint32_t codepoint, float w, float h) const;
    void Clear();

private:
    struct Page {
        GLuint texture = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    bool Place(int w, int h, Page*& page, int& x, int& y);

    std::vector<unsigned char> font_;
    struct FontInfo;
    std::unique_ptr<FontInfo> info_;  // stb_truetype's record, kept out of this header
    std::unordered_map<uint64_t, IconGlyph> glyphs_;
    std::vector<Page> pages_;
    std::vector<unsigned char> scratch_;
};

}  // namespace openhouse
