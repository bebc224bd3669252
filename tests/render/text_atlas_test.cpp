// The text atlas's cache file: a hit restores the very atlas a build makes; a changed font,
// a damaged or an unwritable file falls back to building, and a bad file is replaced.
#include "platform/render/text_atlas.h"
#include "platform/core/json_text.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// Runs PrepareTextAtlas against a cache folder in a temporary directory and checks both the origin
// it returns and the atlas it leaves. The fixture reads the font's bytes before each test. The
// first Prepare writes the file at path_, which later calls read, so the order of calls decides
// whether Built or Cached is right. Take flattens an atlas into a Snapshot, so a restored atlas
// can be compared with a built one.
const char* const kFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr size_t kSizes = 2;  // enough to show every part of the file, and quick to build

// Everything drawing reads from an atlas, compared whole.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    std::vector<float> numbers;  // white pixel, line UVs, per font metrics and glyph records
    std::vector<unsigned> codepoints;

    // Floats are compared exactly, with no tolerance: a cached number must come back as the same
    // value.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const ImFontAtlas& atlas) {
    Snapshot s;
    s.width = atlas.TexWidth;
    s.height = atlas.TexHeight;
    // Without pixels the vector stays empty, and two such snapshots could still match; the size
    // check on the reference below catches that.
    if (atlas.TexPixelsAlpha8)
        s.pixels.assign(atlas.TexPixelsAlpha8, atlas.TexPixelsAlpha8 + s.width * s.height);
    s.numbers = {atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y};
    for (const ImVec4& l : atlas.TexUvLines)
        s.numbers.insert(s.numbers.end(), {l.x, l.y, l.z, l.w});
    for (ImFont* f : atlas.Fonts) {
        // The literal is split because a hex escape takes every hex digit after it: \xAC followed
        // by 250 would be read as one escape.
        const char* text =
            "Open House: 3 bedrooms, \xE2\x82\xAC"
            "250\xE2\x80\xA6";
        // Measuring text goes through the font's own advance tables, which the glyph list below
        // does not show. The 200 unit wrap width brings line breaking in too.
        const ImVec2 size = f->CalcTextSizeA(f->FontSize, 1e9f, 200.0f, text);
        s.numbers.insert(s.numbers.end(),
                         {f->FontSize, f->Ascent, f->Descent, size.x, size.y, f->FallbackAdvanceX});
        s.codepoints.push_back(f->FallbackChar);
        for (const ImFontGlyph& g : f->Glyphs) {
            // The shift binds before the or, so the visible flag lands in bit 30, clear of any
            // Unicode codepoint: a visible 'H' gives 0x40000048.
            s.codepoints.push_back(g.Codepoint | g.Visible << 30);
            s.numbers.insert(s.numbers.end(),
                             {g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1});
        }
    }
    return s;
}

class TextAtlasCache : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ReadRegularFile(kFont, kMaxDataFileBytes, font_, why)) << kFont << ": " << why;
        dir_ = root_.path() + "/cache/fonts";
        path_ = TextAtlasCachePath(dir_, kSizes);
    }
    // An empty dir means dir_ here, so a test that wants to pass an empty folder on calls
    // PrepareTextAtlas itself.
    AtlasOrigin Prepare(ImFontAtlas& atlas, const std::string& font, std::string* warning = nullptr,
                        const std::string& dir = {}) {
        return PrepareTextAtlas(atlas, font, kSizes, dir.empty() ? dir_ : dir, warning);
    }
    testing::ScopedTempDir root_{"atlas"};
    std::string font_, dir_, path_;
};

TEST_F(TextAtlasCache, ASecondStartReadsTheAtlasTheFirstBuilt) {
    ImFontAtlas built, cached, uncached;
    EXPECT_EQ(Prepare(built, font_), AtlasOrigin::Built);
    ASSERT_TRUE(fs::exists(path_));
    EXPECT_EQ(Prepare(cached, font_), AtlasOrigin::Cached);
    ASSERT_EQ(PrepareTextAtlas(uncached, font_, kSizes, "", nullptr), AtlasOrigin::Built);
    const Snapshot reference = Take(uncached);
    ASSERT_EQ(reference.width * reference.height, static_cast<int>(reference.pixels.size()));
    EXPECT_TRUE(Take(built) == reference);
    EXPECT_TRUE(Take(cached) == reference);
    ASSERT_EQ(cached.Fonts.Size, static_cast<int>(kSizes));
    // FindGlyph uses the lookup index, which walking Glyphs in Take does not touch.
    EXPECT_EQ(cached.Fonts[0]->FindGlyph('H')->AdvanceX,
              uncached.Fonts[0]->FindGlyph('H')->AdvanceX);
}

TEST_F(TextAtlasCache, AChangedFontIsBuiltAnewAndItsAtlasReplacesTheFile) {
    ImFontAtlas first;
    ASSERT_EQ(Prepare(first, font_), AtlasOrigin::Built);
    // Bytes after the last table change the file, not the glyphs: only the key tells them apart.
    const std::string changed = font_ + std::string(4, '\0');
    ImFontAtlas stale, again, back;
    EXPECT_EQ(Prepare(stale, changed), AtlasOrigin::Built);
    EXPECT_EQ(Prepare(again, changed), AtlasOrigin::Cached);
    EXPECT_TRUE(Take(again) == Take(stale));
    // One file serves both fonts, since path_ depends on the folder and the sizes only: the
    // changed font's atlas has taken the place of this one's.
    EXPECT_EQ(Prepare(back, font_), AtlasOrigin::Built);
}

struct Damage {
    const char* name;
    void (*apply)(std::string& file);
};

// An xor with a nonzero value always alters the byte, so no edit is a no-op. TrailingByte leaves
// every original byte intact, and Garbage keeps the length. KeyChanged needs a file of at least 15
// bytes.
const Damage kDamages[] = {
    {"Empty", [](std::string& f) { f.clear(); }},
    {"CutInHalf", [](std::string& f) { f.resize(f.size() / 2); }},
    {"LastPixelChanged", [](std::string& f) { f.back() ^= 0x5A; }},
    {"KeyChanged", [](std::string& f) { f[14] ^= 1; }},
    {"MiddleByteChanged", [](std::string& f) { f[f.size() / 3] ^= 0x40; }},
    {"TrailingByte", [](std::string& f) { f += 'x'; }},
    {"Garbage", [](std::string& f) { f.assign(f.size(), '\x7f'); }},
};

class TextAtlasDamagedCache : public TextAtlasCache,
                              public ::testing::WithParamInterface<Damage> {};

TEST_P(TextAtlasDamagedCache, IsRebuiltAndReplaced) {
    ImFontAtlas first;
    ASSERT_EQ(Prepare(first, font_), AtlasOrigin::Built);
    const Snapshot reference = Take(first);
    std::string file;
    std::string why;
    ASSERT_TRUE(ReadRegularFile(path_, kMaxDataFileBytes, file, why)) << path_ << ": " << why;
    GetParam().apply(file);
    // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
    // before Prepare reads them.
    std::ofstream(path_, std::ios::binary | std::ios::trunc).write(file.data(), file.size());

    ImFontAtlas rebuilt, afterwards;
    EXPECT_EQ(Prepare(rebuilt, font_), AtlasOrigin::Built);
    EXPECT_TRUE(Take(rebuilt) == reference);
    // Cached here shows that the rebuild overwrote the damaged file; had it stayed, this call
    // would build again.
    EXPECT_EQ(Prepare(afterwards, font_), AtlasOrigin::Cached);
    EXPECT_TRUE(Take(afterwards) == reference);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, TextAtlasDamagedCache, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return i.param.name; });

TEST_F(TextAtlasCache, AFolderThatCannotBeMadeIsReportedAndTheAtlasStillBuilt) {
    const testing::ScopedTempDir root("atlas-blocked");
    // A regular file as the parent stops the folder being made even for root, whom permission bits
    // would not stop.
    const std::string blocker = root.path() + "/file";
    std::ofstream(blocker) << "not a folder";
    ImFontAtlas atlas;
    std::string warning;
    EXPECT_EQ(Prepare(atlas, font_, &warning, blocker + "/fonts"), AtlasOrigin::Built);
    EXPECT_NE(warning.find("font atlas not cached"), std::string::npos) << warning;
    EXPECT_EQ(atlas.Fonts.Size, static_cast<int>(kSizes));
    EXPECT_NE(atlas.TexPixelsAlpha8, nullptr);
}

}  // namespace
}  // namespace openhouse
