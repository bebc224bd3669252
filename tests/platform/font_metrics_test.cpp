// Reading a font's advances: the game's font as it is, and broken copies of it, which are
// refused or read within their bytes (the sanitizer suite runs this too).
#include "platform/ui/font_metrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/core/json_text.h"
#include "platform/ui/text_metrics.h"

namespace openhouse {
namespace {

std::string GameFont() {
    std::string bytes, why;
    const std::string file = UITextMetrics::TextFontFile(OPENHOUSE_SOURCE_DIR "/data");
    if (file.empty() || !ReadRegularFile(file, kMaxDataFileBytes, bytes, why)) return {};
    return bytes;
}

TEST(FontMetrics, TheGameFontHasItsLettersAndNotWhatItLacks) {
    const std::string bytes = GameFont();
    ASSERT_FALSE(bytes.empty());
    FontMetrics font;
    ASSERT_TRUE(font.Read(bytes));
    const uint32_t a = font.GlyphOf('a'), m = font.GlyphOf('m'), i = font.GlyphOf('i');
    ASSERT_NE(a, 0u);
    EXPECT_GT(font.AdvanceOf(m), font.AdvanceOf(i)) << "an m is wider than an i";
    EXPECT_GT(font.AdvanceOf(a), 0.2f);
    EXPECT_LT(font.AdvanceOf(a), 1.0f);
    EXPECT_EQ(font.GlyphOf(0x4E2D), 0u) << "no CJK in Quicksand";
    EXPECT_EQ(font.AdvanceOf(0), 0.0f);
}

// Cut short anywhere, or with bytes changed at random, a font is refused or read without a
// read past its bytes; what is read answers within its own glyphs.
TEST(FontMetrics, BrokenFontsAreRefusedOrReadWithinTheirBytes) {
    const std::string whole = GameFont();
    ASSERT_FALSE(whole.empty());
    auto probe = [](const std::string& bytes) {
        FontMetrics font;
        if (!font.Read(bytes)) return false;
        for (uint32_t cp : {0x20u, 0x41u, 0x7Au, 0xE9u, 0x2026u, 0xF015u, 0x10FFFFu})
            EXPECT_GE(font.AdvanceOf(font.GlyphOf(cp)), -1e3f);
        return true;
    };
    int cut = 0, read = 0;
    for (size_t n = 0; n < whole.size(); n += 211) {
        if (!probe(whole.substr(0, n))) ++cut;
    }
    EXPECT_GT(cut, 0);
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = whole;
        // The tables' directory and headers are where damage does the most.
        for (int k = 0; k < 8; ++k) {
            const size_t at = rng() % (round % 2 ? bytes.size() : 512);
            bytes[at] = static_cast<char>(rng());
        }
        if (probe(bytes)) ++read;
    }
    EXPECT_GT(read, 0) << "most damage outside the tables read still leaves a font";
    EXPECT_FALSE(FontMetrics().Read(""));
    EXPECT_FALSE(FontMetrics().Read(std::string(64, '\0')));
}

}  // namespace
}  // namespace openhouse
