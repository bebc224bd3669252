// The text the renderer draws against the layout's measure of it: the same advances (the
// font atlas's own, glyph for glyph) and the same lines (ImGui's glyph quads, line by line).
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gl_context.h"
#include "platform/render/icon_cache.h"
#include "platform/render/texture_cache.h"
#include "platform/render/ui_draw.h"
#include "platform/render/ui_lists.h"
#include "platform/ui/text_metrics.h"

namespace openhouse {
namespace {

const std::string kDataDir = OPENHOUSE_SOURCE_DIR "/data";

class DrawnText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << gl.why();
        std::string warnings;
        ui.BuildFonts(&atlas, kDataDir, "", &warnings);
        ASSERT_TRUE(ui.HasTextFont()) << warnings;
        ASSERT_TRUE(ui.HasIconFont()) << warnings;
        ASSERT_TRUE(UITextMetrics::HasTextFont());
        lists.SetFont(&atlas, atlas.Fonts[0]);
    }
    void TearDown() override {
        ui.Shutdown();
        textures.Clear();
    }

    GlContext gl{64, 64};
    ImFontAtlas atlas;
    UiDraw ui;
    UiLists lists;
    TextureCache textures;
};

// Every character of the text atlas advances in the layout as the atlas draws it, at every
// size it holds; an icon as the icon font draws it.
TEST_F(DrawnText, EveryCharacterAdvancesAsItsFontDrawsIt) {
    for (ImFont* font : atlas.Fonts) {
        SCOPED_TRACE(font->FontSize);
        for (const uint16_t* r = kTextCodepointRanges; *r; r += 2)
            for (uint32_t cp = r[0]; cp <= r[1]; ++cp)
                ASSERT_NEAR(UITextMetrics::Advance(cp, font->FontSize),
                            font->GetCharAdvance(static_cast<ImWchar>(cp)), 1e-3f)
                    << "U+" << std::hex << cp;
        // What the atlas does not hold is drawn as its "?", and measured so.
        EXPECT_NEAR(UITextMetrics::Advance(0x0416, font->FontSize), font->GetCharAdvance('?'),
                    1e-3f);
    }
    IconCache icons;
    ASSERT_TRUE(icons.Load(UITextMetrics::IconFontFile(kDataDir)));
    int checked = 0;
    for (uint32_t cp = 0xF000; cp <= 0xF2E0; cp += 7) {
        if (!icons.Has(cp)) continue;
        ASSERT_TRUE(UITextMetrics::HasIcon(cp)) << std::hex << cp;
        const IconGlyph* g = icons.Get(cp, 40);
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(UITextMetrics::Advance(cp, 40), g->advance * 40 / g->size, 1e-3f)
            << std::hex << cp;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    icons.Clear();
}

struct Case {
    const char* name;
    std::string text;
    float fontSize, width;  // canvas units
    float scale;            // window pixels per canvas unit
    TextAlign align;
};

// Each label is drawn alone and its glyph quads are sorted into the text's line bands: the
// lines the renderer drew are the ones the layout measured, glyph for glyph, and each drawn
// line stays within its measured width.
TEST_F(DrawnText, LinesAreDrawnWhereTheLayoutMeasuredThem) {
    const Case cases[] = {
        {"a sentence wrapping", "We'd love a real garden, with room for the kids to run.", 40, 600,
         0.5f, TextAlign::Left},
        {"bold words", "<b>Three bedrooms and a garden</b> for the kids, <b>please</b>", 44, 520,
         1.0f, TextAlign::Left},
        {"accents and dashes",
         "Caf\xc3\xa9 cr\xc3\xa8me \xe2\x80\x94 d\xc3\xa9j\xc3\xa0 vu, na\xc3\xafve "
         "fa\xc3\xa7"
         "ade \xe2\x80\xa6 \xe2\x82\xac"
         "300",
         38, 430, 0.5f, TextAlign::Center},
        {"icons in text", "\xef\x80\x95 Home \xef\x88\xb6 3 bedrooms \xef\x81\x9b garden", 48, 380,
         1.37f, TextAlign::Right},
        {"a word longer than the line", "Supercalifragilisticexpialidocious", 50, 300, 0.5f,
         TextAlign::Left},
        {"line breaks", "One\nTwo three four five six\n\nSeven", 36, 260, 2.0f, TextAlign::Center},
        {"colours", "Budget: <color=#7BF000>$300.0K</color> and <color=#FF0000>two</color> rooms",
         40, 330, 0.75f, TextAlign::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIFrame frame;
        frame.scale = c.scale;
        UIDrawCmd cmd;
        cmd.kind = UIDrawCmd::Kind::Text;
        cmd.rect = {20, 30, c.width, 2000};
        cmd.color = Color::White();
        cmd.text = &c.text;
        cmd.fontSize = c.fontSize;
        cmd.align = c.align;
        cmd.valign = TextVAlign::Top;
        frame.cmds.push_back(cmd);
        const float px = c.fontSize * c.scale;
        if (ui.NeedsLargerFont(px)) ui.AddLargerFonts(&atlas, px, nullptr);
        lists.SetFont(&atlas, atlas.Fonts[0]);
        lists.Begin(2000, 4000);
        ImDrawList* list = lists.Background();
        ui.Draw(frame, list, textures);

        const UITextMetrics measured = UITextMetrics::Measure(c.text, c.fontSize, c.width);
        UITextLayout layout;
        layout.Lay(c.text, c.fontSize, c.width);
        ASSERT_EQ(static_cast<int32_t>(layout.lines().size()), measured.lines);
        // Quads a line draws: its inked glyphs, bold ones twice.
        std::vector<int> want(layout.lines().size(), 0);
        for (size_t l = 0; l < layout.lines().size(); ++l)
            for (size_t i = layout.lines()[l].begin; i < layout.lines()[l].end; ++i) {
                const UITextGlyph& g = layout.glyphs()[i];
                const bool blank = g.codepoint == ' ' || g.codepoint == '\t' ||
                                   g.codepoint == 0xA0 || g.codepoint == '\n';
                if (!blank) want[l] += g.bold ? 2 : 1;
            }
        // Every glyph is one quad of four vertices; each falls in its line's band.
        std::vector<int> got(layout.lines().size(), 0);
        std::vector<float> right(layout.lines().size(), -1e9f), left(right.size(), 1e9f);
        const float top = std::round(30 * c.scale), band = px * kTextLineSpacing;
        ASSERT_EQ(list->VtxBuffer.Size % 4, 0);
        for (int v = 0; v < list->VtxBuffer.Size; v += 4) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (int k = 0; k < 4; ++k) {
                const ImVec2 p = list->VtxBuffer[v + k].pos;
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            const int line = static_cast<int>(std::floor(((y0 + y1) * 0.5f - top) / band));
            ASSERT_GE(line, 0);
            ASSERT_LT(line, static_cast<int>(got.size()));
            ++got[static_cast<size_t>(line)];
            left[static_cast<size_t>(line)] = std::min(left[static_cast<size_t>(line)], x0);
            right[static_cast<size_t>(line)] = std::max(right[static_cast<size_t>(line)], x1);
        }
        EXPECT_EQ(got, want);
        for (size_t l = 0; l < got.size(); ++l) {
            if (got[l] == 0) continue;
            // Ink may overhang its advances by a little (a bold stroke, a round letter's side).
            const float slack = 0.1f * px + 2;
            EXPECT_LE(right[l] - left[l], layout.lines()[l].width * c.scale + slack)
                << "line " << l;
            EXPECT_LE(layout.lines()[l].width * c.scale, measured.width * c.scale + 1e-3f);
            EXPECT_LE(layout.lines()[l].width, c.width + 1e-3f) << "line " << l << " fits";
        }
    }
}

}  // namespace
}  // namespace openhouse
