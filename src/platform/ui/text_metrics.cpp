// Text measuring for layout, line breaking as the renderer does it.
#include "platform/ui/text_metrics.h"

#include <vector>

#include "platform/ui/rich_text.h"

namespace openhouse {
namespace {

// Advances of Quicksand Bold for U+0020 to U+007E, in thousandths of the font size (the font's
// ascent to descent, which is how the atlas sizes it).
constexpr int16_t kAsciiAdvance[95] = {
    224, 214, 344, 554, 478, 653, 567, 170, 286, 286, 290, 462, 220, 317, 199, 454, 491, 291, 429,
    418, 566, 463, 438, 455, 470, 438, 218, 235, 420, 495, 420, 422, 771, 511, 524, 502, 572, 458,
    450, 557, 575, 220, 442, 524, 450, 655, 588, 607, 482, 604, 550, 478, 501, 564, 542, 754, 524,
    477, 518, 326, 454, 326, 494, 563, 207, 498, 498, 412, 498, 464, 334, 506, 469, 189, 220, 455,
    216, 738, 477, 491, 498, 498, 347, 386, 327, 470, 450, 614, 390, 470, 387, 321, 198, 321, 432};
constexpr float kAverageLetter = 0.5f;  // accented letters, typographic quotes and the like
constexpr float kIconAdvance = 1.0f;

bool IsIcon(uint32_t cp) {
    return cp >= 0xE000 && cp <= 0xF8FF;
}
bool IsBreakingSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t';
}
bool IsBlank(uint32_t cp) {
    return IsBreakingSpace(cp) || cp == 0x00A0 || cp == '\r' || cp == '\n';
}

}  // namespace

float UITextMetrics::Advance(uint32_t cp, float fontSize) {
    if (cp == '\n' || cp == '\r') return 0;
    if (cp == '\t') return 4 * Advance(' ', fontSize);
    if (cp >= 0x20 && cp <= 0x7E) return kAsciiAdvance[cp - 0x20] * 0.001f * fontSize;
    if (cp == 0x00A0) return Advance(' ', fontSize);
    return (IsIcon(cp) ? kIconAdvance : kAverageLetter) * fontSize;
}

UITextMetrics UITextMetrics::Measure(std::string_view richText, float fontSize, float maxWidth,
                                     bool wrap) {
    UITextMetrics m;
    // Kept between calls so that measuring in a steady frame does not allocate.
    static std::vector<RichTextRun> runs;
    if (ParseRichText(richText, runs) == 0) return m;
    wrap = wrap && maxWidth > 0;

    // One pass over the characters, keeping the current line's width and its last space.
    float x = 0;             // the line so far
    float sinceSpace = 0;    // of which after its last breaking space
    float beforeSpace = -1;  // the line up to that space, blanks trimmed; -1: no space yet
    float inked = 0;         // the line so far, trailing blanks trimmed
    bool lineHasGlyph = false;
    auto endLine = [&](float width) {
        ++m.lines;
        if (width > m.width) m.width = width;
    };
    for (const RichTextRun& run : runs) {
        const std::string_view bounded = richText.substr(0, run.end);
        size_t pos = run.begin;
        while (pos < run.end) {
            const uint32_t cp = DecodeUtf8(bounded, pos);
            if (cp == '\n') {
                endLine(inked);
                x = sinceSpace = inked = 0, beforeSpace = -1, lineHasGlyph = false;
                continue;
            }
            const float adv = Advance(cp, fontSize);
            if (wrap && !IsBreakingSpace(cp) && x + adv > maxWidth && lineHasGlyph) {
                if (beforeSpace >= 0) {
                    // Break at the last space: the word after it opens the next line.
                    endLine(beforeSpace);
                    x = sinceSpace;
                } else {
                    endLine(inked);
                    x = 0;
                }
                sinceSpace = x, inked = x, beforeSpace = -1;
            }
            if (IsBreakingSpace(cp)) {
                beforeSpace = inked;
                sinceSpace = -adv;  // the space itself stays on the old line
            }
            x += adv;
            sinceSpace += adv;
            if (!IsBlank(cp)) inked = x;
            lineHasGlyph = true;
        }
    }
    endLine(inked);
    m.height = static_cast<float>(m.lines - 1) * fontSize * kTextLineSpacing + fontSize;
    return m;
}

}  // namespace openhouse
