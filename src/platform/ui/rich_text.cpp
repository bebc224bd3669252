// Label markup parsing: colour and bold tags into byte-range runs.
#include "platform/ui/rich_text.h"

#include <array>
#include <cctype>

namespace openhouse {

// Splits marked-up label text into styled byte ranges, with the caseless comparison and UTF-8
// decoding this needs. ParseRichText walks the text once: at a '<' it asks ParseTag whether a
// known tag follows, and otherwise DecodeUtf8 steps over one character, which extends the current
// run. A recognised tag ends that run and starts another behind it, styled from a colour stack and
// a bold counter. Counting and stripping go through the same walk, so they agree on what is
// visible.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

bool ParseColorValue(std::string_view v, Color& out) {
    // Matching quotes around the value are dropped. The size check stops a lone quote from
    // counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return false;
        // A view carries no terminator, so the value is copied into a zeroed buffer: nine
        // characters at most, plus the closing zero.
        char buf[10] = {};
        v.copy(buf, v.size());
        return Color::FromHex(buf, out);
    }
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNamed[] = {
        {"white", {1, 1, 1, 1}},     {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},       {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},      {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.63f, 0.13f, 0.94f, 1}},
    };
    for (const Named& n : kNamed)
        if (EqualsNoCase(v, n.name)) {
            out = n.color;
            return true;
        }
    return false;
}

enum class TagKind { None, Bold, EndBold, Color, EndColor };

// Recognises the tag whose text (between '<' and '>') is `body`.
TagKind ParseTag(std::string_view body, Color& color) {
    if (EqualsNoCase(body, "b")) return TagKind::Bold;
    if (EqualsNoCase(body, "/b")) return TagKind::EndBold;
    if (EqualsNoCase(body, "/color")) return TagKind::EndColor;
    // More than six characters means something follows the equals sign; an empty or unknown colour
    // ends as None and the tag shows as text.
    if (body.size() > 6 && EqualsNoCase(body.substr(0, 6), "color=") &&
        ParseColorValue(body.substr(6), color))
        return TagKind::Color;
    return TagKind::None;
}

// A label rarely nests colours more than a level or two; deeper tags replace the top.
constexpr size_t kMaxColorDepth = 8;

}  // namespace

// Needs pos inside the text. Every path advances it by at least one byte, so a loop over broken
// input still ends.
uint32_t DecodeUtf8(std::string_view text, size_t& pos) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || pos + extra >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and 0x3F >> 2 leaves
    // 0x02; the loop then makes 0x82 and 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = static_cast<unsigned char>(text[pos + i]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh
            // by the next call.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

// For "a<b>bc</b>" the runs are bytes 0 to 1 plain and 4 to 6 bold, ends excluded, and the result
// is 3.
int32_t ParseRichText(std::string_view text, std::vector<RichTextRun>& out,
                      int32_t maxVisibleCharacters) {
    out.clear();
    std::array<Color, kMaxColorDepth> colors{};
    size_t colorDepth = 0;
    int boldDepth = 0;
    int32_t total = 0;

    RichTextRun run;
    auto styleRun = [&](uint32_t at) {
        run = RichTextRun{};
        run.begin = run.end = at;
        run.colored = colorDepth > 0;
        if (run.colored) run.color = colors[colorDepth - 1];
        run.bold = boldDepth > 0;
    };
    auto flush = [&] {
        // Neighbouring tags, as in "<b><color=red>", would otherwise leave empty runs.
        if (run.characters > 0) out.push_back(run);
    };
    styleRun(0);

    size_t pos = 0;
    while (pos < text.size()) {
        if (maxVisibleCharacters >= 0 && total >= maxVisibleCharacters) break;
        if (text[pos] == '<') {
            size_t close = text.find('>', pos + 1);
            Color color;
            TagKind kind = close == std::string_view::npos
                               ? TagKind::None
                               : ParseTag(text.substr(pos + 1, close - pos - 1), color);
            if (kind != TagKind::None) {
                flush();
                switch (kind) {
                    case TagKind::Bold:
                        ++boldDepth;
                        break;
                    case TagKind::EndBold:
                        boldDepth = boldDepth > 0 ? boldDepth - 1 : 0;
                        break;
                    case TagKind::Color:
                        if (colorDepth < kMaxColorDepth) ++colorDepth;
                        colors[colorDepth - 1] = color;
                        break;
                    case TagKind::EndColor:
                        if (colorDepth > 0) --colorDepth;
                        break;
                    case TagKind::None:
                        break;
                }
                pos = close + 1;
                styleRun(static_cast<uint32_t>(pos));
                continue;
            }
        }
        // An unrecognised '<' lands here as one ordinary character, and the scan resumes right
        // after it: in "<<b>" the first '<' is shown and the second still opens bold.
        DecodeUtf8(text, pos);
        run.end = static_cast<uint32_t>(pos);
        ++run.characters;
        ++total;
    }
    flush();
    return total;
}

int32_t RichTextCharacterCount(std::string_view text) {
    // Counting needs no runs, but sharing the parser keeps the two from ever disagreeing.
    thread_local std::vector<RichTextRun> scratch;
    return ParseRichText(text, scratch);
}

std::string StripRichText(std::string_view text) {
    std::vector<RichTextRun> runs;
    ParseRichText(text, runs);
    std::string out;
    for (const RichTextRun& r : runs) out.append(text.substr(r.begin, r.end - r.begin));
    return out;
}

}  // namespace openhouse
