// Label markup: runs, open and nested colour tags, literal unknown tags, visible limits.
#include "platform/ui/rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace openhouse {
namespace {

// One styled run as the tests compare it: its text copied out of the source and its colour packed
// into an integer, so a mismatch prints as readable hex. Alpha is left out; TagColourKeepsItsAlpha
// checks that on its own.
struct Expected {
    std::string text;
    bool colored;
    uint32_t rgb;  // 0xRRGGBB when colored
    bool bold;
};

// Parses the source and turns each run into an Expected. A run's begin and end are byte offsets
// into the source, so the substr shows exactly which bytes count as visible, and markup between
// two runs shows up in neither. The default limit of -1 shows the whole text.
std::vector<Expected> Runs(const std::string& source, int32_t limit = -1) {
    std::vector<RichTextRun> runs;
    ParseRichText(source, runs, limit);
    std::vector<Expected> out;
    for (const RichTextRun& r : runs) {
        // Rounds instead of truncating: 0x7B is 123, and 123/255 times 255 may come out just under
        // 123 as a float, which a bare cast would turn into 122.
        auto ch = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
        // An uncoloured run reports 0 whatever its colour field holds, so the expectations need
        // not know that value.
        uint32_t rgb = r.colored ? (ch(r.color.r) << 16 | ch(r.color.g) << 8 | ch(r.color.b)) : 0;
        out.push_back({source.substr(r.begin, r.end - r.begin), r.colored, rgb, r.bold});
    }
    return out;
}

// Needed by EXPECT_EQ on the two vectors, which compares their elements with it.
bool operator==(const Expected& a, const Expected& b) {
    return a.text == b.text && a.colored == b.colored && a.rgb == b.rgb && a.bold == b.bold;
}
void PrintTo(const Expected& e, std::ostream* os) {
    *os << '"' << e.text << '"' << (e.colored ? " colored " : " plain ") << std::hex << e.rgb
        << (e.bold ? " bold" : "");
}

struct Case {
    const char* name;
    std::string source;
    std::vector<Expected> runs;
    // Counts characters, not bytes: the text of MultiByteCharactersCountOnce is 10 bytes long but
    // 7 characters.
    int32_t characters;
};

// Named by its case, so test lists and failures read the same on every run.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RichTextRuns : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextRuns, SplitIntoStyledRunsAndCountsVisibleCharacters) {
    const Case& c = GetParam();
    EXPECT_EQ(Runs(c.source), c.runs);
    EXPECT_EQ(RichTextCharacterCount(c.source), c.characters);
}

// Colours nest like a stack: in NestedColoursUnwind the first closing tag returns from green to
// red, and the second to the label's own colour. A tag that is not understood stays in the text
// and counts, so "<i>hi</i>" is 9 characters. The literal is split before the 5 because a hex
// escape would otherwise take that digit in.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextRuns,
    ::testing::Values(
        Case{"Plain", "Hello there", {{"Hello there", false, 0, false}}, 11},
        Case{"OpenColourRunsToTheEnd",
             "Budget: <color=#7BF000>$300.0K",
             {{"Budget: ", false, 0, false}, {"$300.0K", true, 0x7BF000, false}},
             15},
        Case{"ClosedColourReturnsToTheLabelColour",
             "<color=#FF000080>red</color> plain",
             {{"red", true, 0xFF0000, false}, {" plain", false, 0, false}},
             9},
        Case{"NestedColoursUnwind",
             "<color=#FF0000>a<color=#00FF00>b</color>c</color>d",
             {{"a", true, 0xFF0000, false},
              {"b", true, 0x00FF00, false},
              {"c", true, 0xFF0000, false},
              {"d", false, 0, false}},
             4},
        Case{"BoldAndCaseInsensitiveNames",
             "x<B>y</b><COLOR=red>z",
             {{"x", false, 0, false}, {"y", false, 0, true}, {"z", true, 0xFF0000, false}},
             3},
        Case{"UnknownTagsShowAsTyped", "<i>hi</i>", {{"<i>hi</i>", false, 0, false}}, 9},
        Case{"BadColourShowsAsTyped", "<color=#12>x", {{"<color=#12>x", false, 0, false}}, 12},
        Case{"LoneAngleBracketsAreText", "a < b > c", {{"a < b > c", false, 0, false}}, 9},
        Case{"UnmatchedClosingTagIsDropped", "</color>x</b>", {{"x", false, 0, false}}, 1},
        Case{"MultiByteCharactersCountOnce",
             "caf\xC3\xA9 \xE2\x82\xAC"
             "5",
             {{"caf\xC3\xA9 \xE2\x82\xAC"
               "5",
               false, 0, false}},
             7},
        Case{"OnlyTags", "<color=#FFFFFF></color>", {}, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RichText, VisibleLimitCutsInsideARunAndIgnoresTags) {
    const std::string s = "ab<color=#FF0000>cdef</color>gh";
    std::vector<RichTextRun> runs;
    // The return value is the number of characters shown: the limit of 4 takes "ab" and then "cd"
    // out of the coloured run, while the tag between them costs nothing.
    EXPECT_EQ(ParseRichText(s, runs, 4), 4);
    EXPECT_EQ(Runs(s, 4),
              (std::vector<Expected>{{"ab", false, 0, false}, {"cd", true, 0xFF0000, false}}));
    // The vector still holds the two runs of the call above, so this also shows that a parse
    // clears what it is given.
    EXPECT_EQ(ParseRichText(s, runs, 0), 0);
    EXPECT_TRUE(runs.empty());
    // A limit beyond the end returns the real count, 2 + 4 + 2 = 8.
    EXPECT_EQ(ParseRichText(s, runs, 100), 8);
}

TEST(RichText, TagColourKeepsItsAlpha) {
    std::vector<RichTextRun> runs;
    ParseRichText("<color=#10203040>x", runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].color.a, 0x40 / 255.0f, 1e-6f);
    EXPECT_NEAR(runs[0].color.g, 0x20 / 255.0f, 1e-6f);
}

TEST(RichText, StripLeavesTheVisibleText) {
    EXPECT_EQ(StripRichText("Budget: <color=#7BF000>$1.2M</color> <b>now</b> <i>"),
              "Budget: $1.2M now <i>");
}

TEST(RichText, BrokenUtf8ReadsAsReplacementCharacters) {
    std::string s = "a\xC3";  // a lead byte with its continuation missing
    // Decoding starts at index 1, on the lone lead byte. It must still move forward by one, to 2,
    // or a loop over the text would never end.
    size_t pos = 1;
    EXPECT_EQ(DecodeUtf8(s, pos), 0xFFFDu);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(RichTextCharacterCount(s), 2);
}

}  // namespace
}  // namespace openhouse
