// Draw lists set up the way an ImGui frame sets up its own background and foreground lists.
#include "platform/render/ui_lists.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace openhouse {

struct UiLists::Impl {
    ImDrawListSharedData shared;
    ImDrawList background{&shared}, foreground{&shared};
    ImDrawList* filled[2] = {};
    ImDrawData data;
    ImTextureID texture = nullptr;
};

UiLists::UiLists() : impl_(std::make_unique<Impl>()) {
    // ImGui's default style's tessellation and anti-aliasing (with the atlas's baked lines),
    // written out: its style object would bring in its colour themes.
    ImDrawListSharedData& s = impl_->shared;
    s.CurveTessellationTol = 1.25f;
    s.SetCircleTessellationMaxError(0.30f);
    s.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex |
                     ImDrawListFlags_AntiAliasedFill;
}
UiLists::~UiLists() = default;

void UiLists::SetFont(const ImFontAtlas* atlas, ImFont* font) {
    ImDrawListSharedData& s = impl_->shared;
    s.TexUvWhitePixel = atlas->TexUvWhitePixel;
    s.TexUvLines = atlas->TexUvLines;
    s.Font = font;
    s.FontSize = font ? font->FontSize : 0.0f;
    impl_->texture = atlas->TexID;
    // Lines without baked textures when the atlas has none.
    if (atlas->Flags & ImFontAtlasFlags_NoBakedLines)
        s.InitialFlags &= ~ImDrawListFlags_AntiAliasedLinesUseTex;
}

void UiLists::Begin(int widthPx, int heightPx) {
    Impl& m = *impl_;
    const ImVec2 size(static_cast<float>(widthPx), static_cast<float>(heightPx));
    m.shared.ClipRectFullscreen = ImVec4(0, 0, size.x, size.y);
    for (ImDrawList* list : {&m.background, &m.foreground}) {
        list->_ResetForNewFrame();
        list->PushTextureID(m.texture);
        list->PushClipRect(ImVec2(0, 0), size, false);
    }
    m.data.Clear();
    m.data.DisplayPos = ImVec2(0, 0);
    m.data.DisplaySize = size;
    m.data.FramebufferScale = ImVec2(1, 1);
}

ImDrawList* UiLists::Background() {
    return &impl_->background;
}
ImDrawList* UiLists::Foreground() {
    return &impl_->foreground;
}

const ImDrawData* UiLists::End() {
    Impl& m = *impl_;
    int n = 0;
    for (ImDrawList* list : {&m.background, &m.foreground}) {
        list->_PopUnusedDrawCmd();
        if (list->CmdBuffer.Size == 0) continue;
        m.filled[n++] = list;
        m.data.TotalVtxCount += list->VtxBuffer.Size;
        m.data.TotalIdxCount += list->IdxBuffer.Size;
    }
    m.data.Valid = true;
    m.data.CmdLists = m.filled;
    m.data.CmdListsCount = n;
    return &m.data;
}

}  // namespace openhouse
