// How text is laid out in lines, for the layout (how much room a label takes) and the renderer
// (where each glyph goes) alike: one line breaker over the advances of the game's own fonts.
//
//   UITextMetrics m = UITextMetrics::Measure(label->text, label->fontSize, 640);
//   height = m.height + 2 * margin;   // m.lines lines, the widest m.width canvas units
//
//   UITextLayout layout;  layout.Lay(text, fontSize, width, wrap);   // the renderer's way
//   for (const UITextLine& line : layout.lines()) ... layout.glyphs()[line.begin ...]
//
// Lines break at a line break, at the last space that fits, and inside a word longer than the
// line; spaces may hang past the edge, and a line's width leaves its trailing blanks out. Tags
// take no room. Advances come from the font files themselves (UseFonts: the text font,
// Quicksand Bold, and the icon font, Font Awesome, whose code points may stand in text): a
// code point the text atlas does not hold advances as the font's "?", which it is drawn as;
// bold text is kBoldAdvance of the size wider per glyph, as the renderer draws it; nothing
// kerns. Without a readable text font every character stands in as half the size wide (the
// renderer then draws with a stand-in font at the same places). Canvas units in, canvas units
// out; nothing here draws. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rich_text.h"

namespace openhouse {

// Line advance as a share of the font size (Quicksand's own metrics sit a little tight); the
// renderer lays its lines out with the same.
constexpr float kTextLineSpacing = 1.12f;
// How much wider, as a share of the size, a bold glyph is: the renderer draws it twice, offset.
constexpr float kBoldAdvance = 0.035f;
// The code points the text font is drawn with (the text atlas holds these): pairs of first and
// last, ending with 0.
inline constexpr uint16_t kTextCodepointRanges[] = {
    0x0020, 0x00FF,  // Latin, Latin-1
    0x2010, 0x2027,  // dashes, quotes, bullet, ellipsis
    0x2030, 0x203A,  // per mille, angle quotes
    0x20AC, 0x20AC,  // euro
    0x2122, 0x2122,  // trade mark
    0,
};

struct UITextGlyph {
    uint32_t codepoint = 0;
    float advance = 0;  // canvas units at the laid-out size, bold included
    uint32_t run = 0;   // index of its rich-text run
    bool bold = false;
    bool icon = false;  // drawn from the icon font
};

struct UITextLine {
    size_t begin = 0, end = 0;  // glyph range (a break's space and line break left out)
    float width = 0;            // trailing blanks left out
};

// One text laid out in lines; keep the object, so laying out again reuses its storage.
class UITextLayout {
public:
    // maxWidth <= 0 or wrap false: lines break only at line breaks. An empty text (or one of
    // tags alone) has no lines.
    void Lay(std::string_view richText, float fontSize, float maxWidth, bool wrap = true);
    const std::vector<RichTextRun>& runs() const { return runs_; }
    const std::vector<UITextGlyph>& glyphs() const { return glyphs_; }
    const std::vector<UITextLine>& lines() const { return lines_; }
    float width() const { return width_; }    // the widest line
    float height() const { return height_; }  // (lines - 1) line advances plus one size

private:
    std::vector<RichTextRun> runs_;
    std::vector<UITextGlyph> glyphs_;
    std::vector<UITextLine> lines_;
    float width_ = 0, height_ = 0;
};

struct UITextMetrics {
    int32_t lines = 0;  // 0 for an empty text
    float width = 0;    // the widest line, trailing blanks left out
    float height = 0;   // (lines - 1) line advances plus one font size; 0 for an empty text

    // maxWidth <= 0 or wrap false: lines break only at line breaks.
    static UITextMetrics Measure(std::string_view richText, float fontSize, float maxWidth,
                                 bool wrap = true);
    // One character's advance in canvas units at fontSize (not bold).
    static float Advance(uint32_t codepoint, float fontSize);

    // The fonts text is measured with, from their files' bytes (empty: none). Unreadable or
    // missing ones leave their stand-ins; true when the text font was read.
    static bool UseFonts(std::string_view textFont, std::string_view iconFont);
    static bool HasTextFont();
    // Whether the icon font has the code point (a Font Awesome one, in the Private Use Area).
    static bool HasIcon(uint32_t codepoint);
    // Where the fonts are: below the data folder's fonts/ first, then where Debian keeps them;
    // empty when neither is readable.
    static std::string TextFontFile(const std::string& dataDir);
    static std::string IconFontFile(const std::string& dataDir);
};

}  // namespace openhouse
