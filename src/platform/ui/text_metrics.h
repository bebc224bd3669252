// How much room a label's text takes: the lines it breaks into at a width, the widest line and
// the block's height, so layouts can size a box to its text before anything is drawn.
//
//   UITextMetrics m = UITextMetrics::Measure(label->text, label->fontSize, 640);
//   height = m.height + 2 * margin;   // m.lines lines, the widest m.width canvas units
//
// Lines break as the renderer breaks them: at a line break, at the last space that fits, and
// inside a word longer than the line; tags take no room. Widths come from the advances of the
// game's text font (Quicksand Bold) for Latin text; other characters count as an average
// letter, Font Awesome icons as one em. Bold text is not measured wider, and nothing kerns
// (the renderer does not either). Canvas units in, canvas units out; nothing here draws.
#pragma once

#include <cstdint>
#include <string_view>

namespace openhouse {

// Line advance as a share of the font size (Quicksand's own metrics sit a little tight); the
// renderer lays its lines out with the same.
constexpr float kTextLineSpacing = 1.12f;

struct UITextMetrics {
    int32_t lines = 0;  // 0 for an empty text
    float width = 0;    // the widest line, trailing blanks left out
    float height = 0;   // (lines - 1) line advances plus one font size; 0 for an empty text

    // maxWidth <= 0 or wrap false: lines break only at line breaks.
    static UITextMetrics Measure(std::string_view richText, float fontSize, float maxWidth,
                                 bool wrap = true);
    // One character's advance in canvas units at fontSize.
    static float Advance(uint32_t codepoint, float fontSize);
};

}  // namespace openhouse
