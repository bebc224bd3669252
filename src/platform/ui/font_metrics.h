// A TrueType font's horizontal metrics, read from its file: which code points it has a glyph
// for and how far each glyph advances, as shares of the font's height (ascent to descent, the
// size the text atlas rasterises a font at).
//
//   FontMetrics font;
//   if (font.Read(bytes)) width += font.AdvanceOf(font.GlyphOf('A')) * fontSize;
//
// It reads the same tables, and picks the same character map, as stb_truetype (which draws
// the glyphs), so the advances are the ones the renderer draws with; unlike stb_truetype it
// checks every offset against the file, so a damaged or hostile font is refused, never read
// past its end. Only what measuring needs: no outlines, no kerning, no vertical metrics beyond
// the height. Keeps a copy of the character map and the advances, not the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace openhouse {

class FontMetrics {
public:
    // False, leaving no font, when the bytes are not a TrueType font whose "head", "hhea",
    // "hmtx", "maxp" and "cmap" tables lie inside them and make sense.
    bool Read(std::string_view bytes);
    bool Loaded() const { return !advances_.empty(); }
    // 0 when the font has no glyph for the code point (or nothing is loaded).
    uint32_t GlyphOf(uint32_t codepoint) const;
    // The glyph's advance as a share of the font's height; 0 for a glyph the font lacks.
    float AdvanceOf(uint32_t glyph) const;

private:
    std::vector<uint8_t> map_;  // the character map subtable used (formats 0, 4, 6, 12, 13)
    uint16_t format_ = 0;
    std::vector<float> advances_;  // per glyph
};

}  // namespace openhouse
