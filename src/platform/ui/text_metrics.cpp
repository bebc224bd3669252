// The one line breaker, over advances taken from the font files.
#include "platform/ui/text_metrics.h"

#include <cstdio>
#include <initializer_list>

#include "platform/ui/font_metrics.h"

namespace openhouse {
namespace {

constexpr uint32_t kIconFirst = 0xE000, kIconLast = 0xF8FF;  // Font Awesome's Private Use Area
constexpr float kStandInLetter = 0.5f;                       // with no text font
constexpr float kStandInSpace = 0.25f;

// Advances as shares of the size, looked up by code point; negative: no glyph. The program's,
// not an engine's: read from the data's font files, the same for every engine and for a renderer
// that draws without one (the drawing tests, the benchmarks).
struct Fonts {
    bool text = false;
    std::vector<float> textAdvance;   // code points 0 .. size - 1
    float fallback = kStandInLetter;  // the "?" that unheld code points are drawn as
    std::vector<float> iconAdvance;   // kIconFirst .. kIconLast
};

// Built on first use and then shared by all the measuring functions; UseFonts replaces its
// contents in place.
Fonts& F() {
    static Fonts f;
    return f;
}

bool IsBreakingSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t';
}
// A no-break space is blank but holds its words together.
bool IsBlank(uint32_t cp) {
    return IsBreakingSpace(cp) || cp == 0x00A0 || cp == '\r';
}

bool Readable(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The first readable candidate wins, so order is priority. Absolute paths are taken as they stand;
// others go below dataDir, or below "." when that is empty.
std::string FindFont(const std::string& dataDir, std::initializer_list<const char*> candidates) {
    for (const char* c : candidates) {
        std::string path =
            c[0] == '/' ? std::string(c) : (dataDir.empty() ? "." : dataDir) + "/" + c;
        if (Readable(path)) return path;
    }
    return {};
}

}  // namespace

bool UITextMetrics::UseFonts(std::string_view textFont, std::string_view iconFont) {
    Fonts& f = F();
    f = Fonts{};
    FontMetrics text, icons;
    if (text.Read(textFont)) {
        uint32_t top = 0;
        // The table is indexed directly by code point, so it must reach the highest range end:
        // 0x2122 gives 8483 entries.
        for (const uint16_t* r = kTextCodepointRanges; *r; r += 2) top = r[1] > top ? r[1] : top;
        f.textAdvance.assign(top + 1, -1.0f);
        // Only code points in the ranges are filled in. One outside them, such as U+0100, stays
        // negative even if the font has it, and so measures as "?".
        for (const uint16_t* r = kTextCodepointRanges; *r; r += 2)
            for (uint32_t cp = r[0]; cp <= r[1]; ++cp)
                if (const uint32_t g = text.GlyphOf(cp)) f.textAdvance[cp] = text.AdvanceOf(g);
        // A font without "?" counts as no text font, since there would be no advance for the code
        // points it lacks.
        f.text = f.textAdvance['?'] >= 0;
        if (f.text) {
            f.fallback = f.textAdvance['?'];
        } else {
            f.textAdvance.clear();
        }
    }
    if (icons.Read(iconFont)) {
        // One entry for each of the 6400 code points, offset by kIconFirst.
        f.iconAdvance.assign(kIconLast - kIconFirst + 1, -1.0f);
        for (uint32_t cp = kIconFirst; cp <= kIconLast; ++cp)
            if (const uint32_t g = icons.GlyphOf(cp))
                f.iconAdvance[cp - kIconFirst] = icons.AdvanceOf(g);
    }
    return f.text;
}

bool UITextMetrics::HasTextFont() {
    return F().text;
}

bool UITextMetrics::HasIcon(uint32_t cp) {
    const Fonts& f = F();
    return cp >= kIconFirst && cp <= kIconLast && !f.iconAdvance.empty() &&
           f.iconAdvance[cp - kIconFirst] >= 0;
}

std::string UITextMetrics::TextFontFile(const std::string& dataDir) {
    return FindFont(dataDir, {"fonts/Quicksand-Bold.ttf",
                              "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"});
}

std::string UITextMetrics::IconFontFile(const std::string& dataDir) {
    return FindFont(dataDir, {"fonts/fa-solid-900.ttf", "fonts/fontawesome-webfont.ttf",
                              "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"});
}

// The order matters: line breaks take no width, a tab is four spaces, and icons come before the
// text font test so that they keep their real advance even without one.
float UITextMetrics::Advance(uint32_t cp, float fontSize) {
    if (cp == '\n' || cp == '\r') return 0;
    if (cp == '\t') return 4 * Advance(' ', fontSize);
    const Fonts& f = F();
    if (HasIcon(cp)) return f.iconAdvance[cp - kIconFirst] * fontSize;
    if (!f.text) return (cp == ' ' || cp == 0x00A0 ? kStandInSpace : kStandInLetter) * fontSize;
    if (cp < f.textAdvance.size() && f.textAdvance[cp] >= 0) return f.textAdvance[cp] * fontSize;
    return f.fallback * fontSize;
}

// Works in two passes: the runs are decoded into one flat glyph list, then that list is cut into
// lines by index. Both passes refill the members, so earlier glyph and line references do not
// survive a call.
void UITextLayout::Lay(std::string_view richText, float fontSize, float maxWidth, bool wrap) {
    glyphs_.clear();
    lines_.clear();
    width_ = height_ = 0;
    if (ParseRichText(richText, runs_) == 0) return;
    for (size_t r = 0; r < runs_.size(); ++r) {
        const RichTextRun& run = runs_[r];
        // Cutting the text at the run's end keeps a broken UTF-8 sequence there from taking bytes
        // of the tag that follows.
        const std::string_view bounded = richText.substr(0, run.end);
        size_t pos = run.begin;
        while (pos < run.end) {
            const uint32_t cp = DecodeUtf8(bounded, pos);
            float adv = UITextMetrics::Advance(cp, fontSize);
            // Zero advances stay zero, so a bold line break takes no room. At size 40 a bold
            // letter gains 1.4.
            if (run.bold && adv > 0) adv += kBoldAdvance * fontSize;
            glyphs_.push_back(
                {cp, adv, static_cast<uint32_t>(r), run.bold, UITextMetrics::HasIcon(cp)});
        }
    }

    wrap = wrap && maxWidth > 0;
    // Stores the glyph range up to end, blanks included, but measures only as far as the last
    // glyph that is not blank.
    auto emit = [&](size_t begin, size_t end) {
        size_t last = end;
        while (last > begin && IsBlank(glyphs_[last - 1].codepoint)) --last;
        float width = 0;
        for (size_t i = begin; i < last; ++i) width += glyphs_[i].advance;
        lines_.push_back({begin, end, width});
        if (width > width_) width_ = width;
    };
    constexpr size_t kNone = ~size_t{0};
    size_t lineStart = 0, lastSpace = kNone;
    float x = 0;
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        const UITextGlyph& g = glyphs_[i];
        // The line break belongs to neither line. A text ending in one gets an empty last line:
        // "a" and a break give the ranges 0 to 1 and 2 to 2.
        if (g.codepoint == '\n') {
            emit(lineStart, i);
            lineStart = i + 1, x = 0, lastSpace = kNone;
            continue;
        }
        // Spaces never trigger a break, which lets them hang past the edge. Requiring i >
        // lineStart keeps at least one glyph on a line, even one wider than maxWidth.
        if (wrap && !IsBreakingSpace(g.codepoint) && x + g.advance > maxWidth && i > lineStart) {
            if (lastSpace != kNone) {
                // Break at the last space: the space stays behind, the word after it goes on.
                emit(lineStart, lastSpace);
                lineStart = lastSpace + 1;
            } else {
                emit(lineStart, i);
                lineStart = i;
            }
            lastSpace = kNone;
            x = 0;
            // The glyphs carried over already take room on the new line. With advances of 1 and
            // maxWidth 5, "aaa bbb" breaks at the second b: the first line is glyphs 0 to 3, and x
            // restarts at 1 for the b carried over.
            for (size_t k = lineStart; k < i; ++k) x += glyphs_[k].advance;
        }
        // Recorded after the wrap test, so a break always goes back to a space before the current
        // glyph.
        if (IsBreakingSpace(g.codepoint)) lastSpace = i;
        x += g.advance;
    }
    // Runs even when nothing is left, so lines_ holds at least one line and the subtraction below
    // cannot wrap.
    emit(lineStart, glyphs_.size());
    // Three lines at size 50 are 2 * 56 + 50 = 162 high.
    height_ = static_cast<float>(lines_.size() - 1) * fontSize * kTextLineSpacing + fontSize;
}

UITextMetrics UITextMetrics::Measure(std::string_view richText, float fontSize, float maxWidth,
                                     bool wrap) {
    // Kept between calls so that measuring in a steady frame does not allocate.
    static UITextLayout layout;
    // The layout is shared by all callers and overwritten here, so only plain numbers are copied
    // out of it.
    layout.Lay(richText, fontSize, maxWidth, wrap);
    UITextMetrics m;
    m.lines = static_cast<int32_t>(layout.lines().size());
    m.width = layout.width();
    m.height = layout.height();
    return m;
}

}  // namespace openhouse
