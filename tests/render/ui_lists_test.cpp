// The UI's own draw lists hold exactly what an ImGui frame's background and foreground lists
// would: same vertices, indices, clips and textures.
#include "platform/render/ui_lists.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/json_text.h"
#include "platform/render/text_atlas.h"

namespace openhouse {
namespace {

const char* const kFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr int kWidth = 540, kHeight = 960;

// Makes a texture id from a plain number. The test never draws with it and only compares it, so no
// real texture is needed.
ImTextureID Texture(intptr_t id) {
    return reinterpret_cast<ImTextureID>(id);
}

// A bit of everything the UI and the overlay draw: panels, borders, lines, text, clipped
// shapes, pictures.
void DrawSome(ImDrawList* list, ImFont* font, float shift) {
    // The shift moves or resizes most shapes, so the second frame's vertices differ from the
    // first's and leftovers would show.
    list->AddRectFilled(ImVec2(10 + shift, 20), ImVec2(300, 140), IM_COL32(250, 240, 230, 255), 12);
    list->AddRect(ImVec2(11.5f, 21.5f), ImVec2(298.5f, 138.5f + shift), IM_COL32(40, 60, 90, 255),
                  10.5f, 0, 3);
    list->AddLine(ImVec2(20, 200), ImVec2(400 + shift, 230), IM_COL32(0, 0, 0, 200), 1.0f);
    list->AddText(font, 26, ImVec2(30, 40 + shift), IM_COL32(20, 20, 20, 255),
                  "Three bedrooms, a garden and a view", nullptr, 250);
    // The circle below reaches from y 290 to 430 at shift 0, past this clip's 300 to 420. ImGui
    // keeps such vertices whole and records the clip in the draw command, so the commands'
    // ClipRect has to be compared as well.
    list->PushClipRect(ImVec2(50, 300), ImVec2(200, 420), true);
    list->AddCircleFilled(ImVec2(120, 360), 70 + shift, IM_COL32(200, 80, 80, 160));
    font->RenderChar(list, 40, ImVec2(60, 310), IM_COL32(255, 255, 255, 255), 'Q');
    list->PopClipRect();
    // A texture other than the atlas forces a new draw command. The UVs run from (0, 1) to (1, 0),
    // which turns the picture upside down.
    list->AddImage(Texture(42), ImVec2(0, 500), ImVec2(200, 700), ImVec2(0, 1), ImVec2(1, 0));
    list->AddImageRounded(Texture(43), ImVec2(220, 500), ImVec2(500, 700), ImVec2(0, 1),
                          ImVec2(1, 0), IM_COL32(255, 255, 255, 230), 18 + shift);
}

// Compares two frames list by list, bytes and all. The sizes are asserted before the contents,
// since a shorter buffer would otherwise be read past its end.
void ExpectSame(const ImDrawData& want, const ImDrawData& got) {
    ASSERT_EQ(got.CmdListsCount, want.CmdListsCount);
    EXPECT_EQ(got.TotalVtxCount, want.TotalVtxCount);
    EXPECT_EQ(got.TotalIdxCount, want.TotalIdxCount);
    EXPECT_EQ(got.DisplaySize.x, want.DisplaySize.x);
    EXPECT_EQ(got.DisplaySize.y, want.DisplaySize.y);
    for (int n = 0; n < want.CmdListsCount; ++n) {
        const ImDrawList& a = *want.CmdLists[n];
        const ImDrawList& b = *got.CmdLists[n];
        ASSERT_EQ(b.VtxBuffer.Size, a.VtxBuffer.Size) << "list " << n;
        ASSERT_EQ(b.IdxBuffer.Size, a.IdxBuffer.Size) << "list " << n;
        ASSERT_EQ(b.CmdBuffer.Size, a.CmdBuffer.Size) << "list " << n;
        // A byte comparison fits here: a vertex is two positions, two UVs and a packed colour with
        // no padding, and both sides should have done the same arithmetic.
        EXPECT_EQ(std::memcmp(b.VtxBuffer.Data, a.VtxBuffer.Data, a.VtxBuffer.size_in_bytes()), 0);
        EXPECT_EQ(std::memcmp(b.IdxBuffer.Data, a.IdxBuffer.Data, a.IdxBuffer.size_in_bytes()), 0);
        for (int c = 0; c < a.CmdBuffer.Size; ++c) {
            const ImDrawCmd &x = a.CmdBuffer[c], &y = b.CmdBuffer[c];
            EXPECT_EQ(std::memcmp(&x.ClipRect, &y.ClipRect, sizeof x.ClipRect), 0) << c;
            EXPECT_EQ(x.TextureId, y.TextureId) << c;
            EXPECT_EQ(x.IdxOffset, y.IdxOffset) << c;
            EXPECT_EQ(x.ElemCount, y.ElemCount) << c;
        }
    }
}

struct Case {
    const char* name;
    // Whether the foreground list is drawn on too, which makes the frame two lists instead of one.
    bool overlay;
};

class UiListsMatchImGui : public ::testing::TestWithParam<Case> {};

TEST_P(UiListsMatchImGui, DrawnTheSameAsAnImGuiFrame) {
    std::string font;
    std::string why;
    ASSERT_TRUE(ReadRegularFile(kFont, kMaxDataFileBytes, font, why)) << kFont << ": " << why;
    ImFontAtlas atlas;
    // No cache folder is given, so the atlas is built in memory. Two sizes supply the two fonts
    // picked below.
    PrepareTextAtlas(atlas, font, 2, "", nullptr);
    // Set before anything is drawn, because draw commands record the atlas's id as they are made.
    // 7 differs from the pictures' 42 and 43, so a mix-up would show.
    atlas.SetTexID(Texture(7));
    ImFont* small = atlas.Fonts[0];
    ImFont* large = atlas.Fonts[1];

    // The context borrows the atlas and does not own it. Both sides thus draw from the same glyphs
    // and UVs, and destroying the context leaves the atlas to its own destructor.
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a settings file during the test.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60.0f;
    // Must be the font given to UiLists below, since lists take their defaults from it.
    io.FontDefault = small;
    UiLists lists;
    lists.SetFont(&atlas, small);
    // Two frames each: the lists are reused, and what the first held must not linger.
    for (float shift : {0.0f, 7.5f}) {
        ImGui::NewFrame();
        DrawSome(ImGui::GetBackgroundDrawList(), small, shift);
        // The overlay uses the other font and twice the shift, so a background and foreground in
        // swapped order would not compare equal.
        if (GetParam().overlay) DrawSome(ImGui::GetForegroundDrawList(), large, shift * 2);
        ImGui::Render();

        // Begin, drawing and End mirror NewFrame, drawing and Render above, with the same size and
        // the same calls.
        lists.Begin(kWidth, kHeight);
        DrawSome(lists.Background(), small, shift);
        if (GetParam().overlay) DrawSome(lists.Foreground(), large, shift * 2);
        const ImDrawData* got = lists.End();
        ASSERT_NE(got, nullptr);
        // An untouched foreground must not appear as an empty list.
        EXPECT_EQ(got->CmdListsCount, GetParam().overlay ? 2 : 1);
        // Compared inside the loop, because ImGui's draw data is valid only until the next
        // NewFrame.
        ExpectSame(*ImGui::GetDrawData(), *got);
    }
    ImGui::DestroyContext(context);
}

INSTANTIATE_TEST_SUITE_P(Frames, UiListsMatchImGui,
                         ::testing::Values(Case{"UiOnly", false}, Case{"WithOverlay", true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
}  // namespace openhouse
