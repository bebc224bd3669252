// Label markup: splits "<color=#RRGGBB>", "<color=#RRGGBBAA>", "</color>", "<b>" and "</b>"
// out of a label's text into runs that share one colour and weight.
//
//   std::vector<RichTextRun> runs;                 // keep it: refills reuse its storage
//   int32_t shown = ParseRichText(label, runs);    // visible characters in the whole label
//   for (const RichTextRun& r : runs) draw(label.substr(r.begin, r.end - r.begin), ...);
//
// A visible character is one UTF-8 code point outside a recognised tag (spaces and line
// breaks count). Colour tags nest; one left open colours the label to its end, and a closing
// tag without an open one is dropped. Anything that looks like a tag but is not one of these
// (an unknown name, a bad colour) is ordinary text and shows as typed.
// Runs are byte ranges into the caller's text: no copies, nothing here draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace openhouse {

struct RichTextRun {
    uint32_t begin = 0, end = 0;  // byte range of the source text
    int32_t characters = 0;       // visible characters in the range
    bool colored = false;         // false: the label's own colour applies
    Color color;                  // the tag's colour when colored
    bool bold = false;
};

// Refills `out` with the runs of `text`, keeping only the first `maxVisibleCharacters`
// visible characters when that is not negative. Returns the visible characters kept.
int32_t ParseRichText(std::string_view text, std::vector<RichTextRun>& out,
                      int32_t maxVisibleCharacters = -1);

// Visible characters of `text`: what a label reports as its character count.
int32_t RichTextCharacterCount(std::string_view text);

// The visible text without its tags (logs, tests, the player bot reading labels).
std::string StripRichText(std::string_view text);

// ASCII comparison ignoring case, as tag names and authored words are compared.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Decodes one UTF-8 code point at `pos` and advances it; a broken byte reads as U+FFFD.
uint32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace openhouse
