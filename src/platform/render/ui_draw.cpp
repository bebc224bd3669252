// UI draw commands onto an ImGui draw list: fonts, panels, text layout, icons, pictures.
#include "platform/render/ui_draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "platform/core/json_text.h"
#include "platform/render/text_atlas.h"
#include "platform/render/texture_cache.h"
#include "platform/ui/text_metrics.h"

namespace openhouse {
namespace {

// Soft shadows: a band around the panel, dropped below it, fading outwards from this opacity
// at half the shadow size inside the panel's edge to nothing at half the size outside.
constexpr float kShadowOpacity = 0.32f;
// A shadow size of 20 px drops the whole band by 7 px.
constexpr float kShadowDrop = 0.35f;  // share of the shadow size it falls below the panel
// The fade across the band: opacity share at evenly spaced rings, inner to outer. Quadratic,
// so the shadow thins out softly instead of ending at a line.
constexpr float kShadowFalloff[] = {1.0f, 0.56f, 0.25f, 0.06f, 0.0f};
// Follows the table above, so adding a falloff entry adds a ring. DrawShadow() divides by this
// count less one, so the table needs at least two entries.
constexpr int kShadowRings = sizeof(kShadowFalloff) / sizeof(kShadowFalloff[0]);
constexpr int kCornerSegments = 8;
// Each corner keeps both ends of its arc, nine points for eight segments, which makes 36 per ring.
// The straight edges are simply the steps from one corner's last point to the next corner's first.
constexpr int kRingPoints = 4 * (kCornerSegments + 1);

// The outline of a rounded rect, clockwise on screen from the top left corner's left end.
void RoundedOutline(ImVec2 p0, ImVec2 p1, float radius, ImVec2* out) {
    // The order must match the start angles below: top left, top right, bottom right, bottom left.
    const ImVec2 centres[4] = {{p0.x + radius, p0.y + radius},
                               {p1.x - radius, p0.y + radius},
                               {p1.x - radius, p1.y - radius},
                               {p0.x + radius, p1.y - radius}};
    constexpr float kQuarter = 1.5707963f;
    int n = 0;
    for (int c = 0; c < 4; ++c) {
        // Screen y grows downwards, so a growing angle runs clockwise. Corner 0 starts at half a
        // turn (left) and ends pointing up, where corner 1 starts. A radius of 0 still yields
        // every point, with each corner's nine on one spot.
        const float start = kQuarter * static_cast<float>(c + 2);  // left, up, right, down
        for (int k = 0; k <= kCornerSegments; ++k) {
            const float a = start + kQuarter * static_cast<float>(k) / kCornerSegments;
            out[n++] =
                ImVec2(centres[c].x + std::cos(a) * radius, centres[c].y + std::sin(a) * radius);
        }
    }
}

// Clamping comes before the conversion, so a channel above 1 cannot spill into its neighbour's
// bits. Adding 0.5 rounds to nearest: 0.5 becomes 128.
ImU32 ToU32(Color c) {
    auto ch = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// The GL name travels as the pointer's value; it is a number to bind, not an address to follow.
ImTextureID ToTextureId(unsigned int glId) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(glId));
}

// Font Awesome keeps its icons in the Private Use Area.
bool IsIconCodepoint(uint32_t cp) {
    return cp >= 0xE000 && cp <= 0xF8FF;
}

bool IsBlank(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == '\r';
}

}  // namespace

void UiDraw::BuildFonts(ImFontAtlas* atlas, const std::string& dataDir, const std::string& cacheDir,
                        std::string* warnings, std::vector<CacheFile>* later) {
    cacheDir_ = cacheDir;
    later_ = later;
    const std::string textPath = UITextMetrics::TextFontFile(dataDir);
    const std::string iconPath = UITextMetrics::IconFontFile(dataDir);
    textBytes_.clear();
    std::string why;  // a font that cannot be read is warned of below, as a missing one
    hasTextFont_ = !textPath.empty() &&
                   ReadRegularFile(textPath, kMaxDataFileBytes, textBytes_, why) &&
                   !textBytes_.empty();
    if (!hasTextFont_) textBytes_.clear();
    const bool icons = !iconPath.empty() && icons_.Load(iconPath);
    // Text is laid out with the advances of these very files, as the layout measured it.
    std::string iconBytes;
    if (icons && !ReadRegularFile(iconPath, kMaxDataFileBytes, iconBytes, why)) iconBytes.clear();
    UITextMetrics::UseFonts(textBytes_, iconBytes);
    if (warnings) {
        if (!hasTextFont_)
#ifdef __EMSCRIPTEN__
            *warnings += "text font Quicksand-Bold.ttf not found; text will not show\n";
#else
            *warnings += "text font Quicksand-Bold.ttf not found; using ImGui's own\n";
#endif
        if (!icons) *warnings += "icon font (Font Awesome) not found; icons will not show\n";
    }
    BuildSizes(atlas, kFirstTextSizes, warnings);
}

void UiDraw::BuildSizes(ImFontAtlas* atlas, size_t count, std::string* warnings) {
    lastOrigin_ = PrepareTextAtlas(*atlas, textBytes_, count, cacheDir_, warnings, later_);
    fonts_.assign(atlas->Fonts.begin(), atlas->Fonts.end());
}

// Enlarging a font by about 3% is accepted. With 50 px as the largest, text at 51 px asks for
// 49.47 and is served, while 52 px asks for 50.44 and needs a rebuild. False as well when there
// are no fonts or every size is already built.
bool UiDraw::NeedsLargerFont(float pixelSize) const {
    return fonts_.size() < kTextSizeCount && !fonts_.empty() &&
           fonts_.back()->FontSize < pixelSize * 0.97f;
}

void UiDraw::AddLargerFonts(ImFontAtlas* atlas, float pixelSize, std::string* warnings) {
    // Starts from the sizes already built, so the count never shrinks. It needs at least one font,
    // which NeedsLargerFont() checks, because count - 1 indexes the size table. The loop stops at
    // the first size that is large enough, or at the end of the table.
    size_t count = fonts_.size();
    while (count < kTextSizeCount && kTextPixelSizes[count - 1] < pixelSize * 0.97f) ++count;
    BuildSizes(atlas, count, warnings);
}

float UiDraw::LargestTextPixels(const UIFrame& ui) {
    // Stays 0 for a frame without text, and NeedsLargerFont() then answers false. The scale is
    // applied just as DrawText() does, so both compare the same pixel size.
    float largest = 0;
    for (const UIDrawCmd& cmd : ui.cmds)
        if (cmd.kind == UIDrawCmd::Kind::Text) largest = std::max(largest, cmd.fontSize * ui.scale);
    return largest;
}

ImFont* UiDraw::FontFor(float pixelSize) const {
    // Relies on fonts_ being in ascending order, and uses the same 3% tolerance as
    // NeedsLargerFont(). With fonts of 20 and 30 px, text at 20.5 px takes the first and text at
    // 21 px the second.
    for (ImFont* f : fonts_)
        if (f->FontSize >= pixelSize * 0.97f) return f;
    return fonts_.empty() ? nullptr : fonts_.back();
}

bool UiDraw::CoveredBy(const UIFrame& ui, float widthPx, float heightPx, size_t& cover) {
    // Runs from the last command backwards, so the first hit is the topmost cover. The test before
    // the decrement keeps the unsigned index from wrapping, also for an empty list. `cover` is
    // left untouched when nothing is found.
    for (size_t i = ui.cmds.size(); i-- > 0;) {
        const UIDrawCmd& c = ui.cmds[i];
        // A clipped rect covers at most its clip: never count it.
        if (c.kind != UIDrawCmd::Kind::Rect || c.color.a < 0.999f || c.cornerRadius > 0 ||
            c.clipped) {
            continue;
        }
        const float s = ui.scale;
        if (c.rect.x * s <= 0 && c.rect.y * s <= 0 && (c.rect.x + c.rect.w) * s >= widthPx &&
            (c.rect.y + c.rect.h) * s >= heightPx) {
            cover = i;
            return true;
        }
    }
    return false;
}

void UiDraw::Draw(const UIFrame& ui, ImDrawList* list, TextureCache& textures, size_t first) {
    const float s = ui.scale;
    // List order is paint order: later commands land on top. Passing the index found by
    // CoveredBy() as `first` skips everything hidden beneath that rect.
    for (size_t i = first; i < ui.cmds.size(); ++i) {
        const UIDrawCmd& cmd = ui.cmds[i];
        if (cmd.clipped) {
            // The final `true` intersects this clip with the one already on the list, so a command
            // cannot draw outside the window. The push must be matched by the pop after the
            // switch, so no case may leave the loop body early.
            list->PushClipRect(ImVec2(cmd.clip.x * s, cmd.clip.y * s),
                               ImVec2((cmd.clip.x + cmd.clip.w) * s, (cmd.clip.y + cmd.clip.h) * s),
                               true);
        }
        switch (cmd.kind) {
            case UIDrawCmd::Kind::Rect:
                DrawRect(cmd, s, list);
                break;
            case UIDrawCmd::Kind::Text:
                DrawText(cmd, s, list);
                break;
            case UIDrawCmd::Kind::Icon:
                DrawIcon(cmd, s, list);
                break;
            case UIDrawCmd::Kind::Picture:
                DrawPicture(cmd, s, list, textures);
                break;
        }
        if (cmd.clipped) list->PopClipRect();
    }
}

void UiDraw::TakeWarnings(std::string& into) {
    if (warnings_.empty()) return;
    into += warnings_;
    warnings_.clear();
}

// Once per glyph: a missing one would otherwise be said every frame it is on screen.
void UiDraw::NoteMissing(uint32_t codepoint, bool icon) {
    if (std::find(missing_.begin(), missing_.end(), codepoint) != missing_.end()) return;
    missing_.push_back(codepoint);
    char line[128];
    std::snprintf(line, sizeof line, "missing glyph: U+%04X is not in the %s\n",
                  static_cast<unsigned>(codepoint), icon ? "icon font" : "text font");
    warnings_ += line;
}

void UiDraw::DrawFade(ImDrawList* list, Color color, float widthPx, float heightPx) {
    if (color.a <= 0) return;
    list->AddRectFilled(ImVec2(0, 0), ImVec2(widthPx, heightPx), ToU32(color));
}

namespace {
// ImGui's rounding flags for the corners a command keeps round.
ImDrawFlags Corners(const UIDrawCmd& cmd) {
    if (cmd.squareTop && cmd.squareBottom) return ImDrawFlags_RoundCornersNone;
    if (cmd.squareTop) return ImDrawFlags_RoundCornersBottom;
    if (cmd.squareBottom) return ImDrawFlags_RoundCornersTop;
    return ImDrawFlags_RoundCornersAll;
}
}  // namespace

void UiDraw::DrawRect(const UIDrawCmd& cmd, float s, ImDrawList* list) {
    ImVec2 p0(cmd.rect.x * s, cmd.rect.y * s);
    ImVec2 p1((cmd.rect.x + cmd.rect.w) * s, (cmd.rect.y + cmd.rect.h) * s);
    float w = p1.x - p0.x, h = p1.y - p0.y;
    if (w <= 0 || h <= 0) return;
    float radius = std::min(cmd.cornerRadius * s, std::min(w, h) * 0.5f);

    if (cmd.shadowSize > 0 && cmd.color.a > 0) DrawShadow(p0, p1, radius, cmd, s, list);
    if (cmd.gradientBottom.a > 0) {
        const ImU32 top = ToU32(cmd.color), bottom = ToU32(cmd.gradientBottom);
        list->AddRectFilledMultiColor(p0, p1, top, top, bottom, bottom);
    } else if (cmd.color.a > 0) {
        list->AddRectFilled(p0, p1, ToU32(cmd.color), radius, Corners(cmd));
    }
    if (cmd.borderWidth > 0 && cmd.borderColor.a > 0) {
        // ImGui strokes on the path; inset by half the width so the border stays inside.
        float bw = std::min(cmd.borderWidth * s, std::min(w, h) * 0.5f);
        float half = bw * 0.5f;
        list->AddRect(ImVec2(p0.x + half, p0.y + half), ImVec2(p1.x - half, p1.y - half),
                      ToU32(cmd.borderColor), std::max(0.0f, radius - half), Corners(cmd), bw);
    }
}

// One mesh of rings with the fade in their vertex colours: only the band where the shadow
// shows costs pixels. Under an opaque panel the inside is hidden and left out; under a
// see-through one it is filled at the inner ring's opacity.
void UiDraw::DrawShadow(ImVec2 p0, ImVec2 p1, float radius, const UIDrawCmd& cmd, float s,
                        ImDrawList* list) {
    const float size = cmd.shadowSize * s;
    const float drop = size * kShadowDrop;
    const float w = p1.x - p0.x, h = p1.y - p0.y;
    ImVec2 rings[kShadowRings][kRingPoints];
    ImU32 colors[kShadowRings];
    for (int r = 0; r < kShadowRings; ++r) {
        const float t = static_cast<float>(r) / (kShadowRings - 1);
        // A size of 20 px puts the five rings at -10, -5, 0, 5 and 10 px from the panel's edge.
        float e = size * (t - 0.5f);
        e = std::max(e, 1.0f - std::min(w, h) * 0.5f);  // never turn the rect inside out
        RoundedOutline(ImVec2(p0.x - e, p0.y - e + drop), ImVec2(p1.x + e, p1.y + e + drop),
                       std::max(0.0f, radius + e), rings[r]);
        // Multiplying by the panel's opacity lets the shadow fade along with it.
        colors[r] = ToU32({0.05f, 0.06f, 0.12f, kShadowOpacity * kShadowFalloff[r] * cmd.color.a});
    }
    // A white texel, so the vertex colours come through unchanged while the mesh shares the font
    // texture.
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const bool fillInside = cmd.color.a < 0.999f;
    // Comes to 180 vertices and 864 indices, plus 102 for the inside. These counts must equal what
    // the loops below write, since PrimReserve() grows the buffers by exactly that much.
    const int vertices = kShadowRings * kRingPoints;
    const int indices =
        (kShadowRings - 1) * kRingPoints * 6 + (fillInside ? (kRingPoints - 2) * 3 : 0);
    list->PrimReserve(indices, vertices);
    // Read after PrimReserve(), which may restart the index count, and before PrimWriteVtx(),
    // which advances it.
    const ImDrawIdx base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (int r = 0; r < kShadowRings; ++r)
        for (int i = 0; i < kRingPoints; ++i) list->PrimWriteVtx(rings[r][i], uv, colors[r]);
    // The modulo joins a ring's last point to its first, so `i + 1` needs no special case.
    auto at = [&](int r, int i) {
        return static_cast<ImDrawIdx>(base + r * kRingPoints + i % kRingPoints);
    };
    // Each step along a ring joins it to the next ring out with two triangles.
    for (int r = 0; r + 1 < kShadowRings; ++r)
        for (int i = 0; i < kRingPoints; ++i) {
            list->PrimWriteIdx(at(r, i)), list->PrimWriteIdx(at(r + 1, i)),
                list->PrimWriteIdx(at(r + 1, i + 1));
            list->PrimWriteIdx(at(r, i)), list->PrimWriteIdx(at(r + 1, i + 1)),
                list->PrimWriteIdx(at(r, i + 1));
        }
    // A fan from the inner ring's first point fills the inside, which works because a rounded rect
    // is convex.
    if (fillInside)
        for (int i = 1; i + 1 < kRingPoints; ++i)
            list->PrimWriteIdx(at(0, 0)), list->PrimWriteIdx(at(0, i)),
                list->PrimWriteIdx(at(0, i + 1));
}

void UiDraw::DrawText(const UIDrawCmd& cmd, float s, ImDrawList* list) {
    if (!cmd.text || cmd.text->empty() || cmd.color.a <= 0 || cmd.maxVisibleCharacters == 0) return;
    const float px = cmd.fontSize * s;
    ImFont* font = FontFor(px);
    if (!font || px < 1) return;
    const float fs = px / font->FontSize;
    // The second stroke of bold text; its advance is the layout's.
    const float boldShift = std::max(1.0f, px * kBoldAdvance);

    // Laid out in canvas units by the layout's own line breaker, so lines break where the
    // layout measured them; only placed here, in pixels.
    layout_.Lay(*cmd.text, cmd.fontSize, cmd.rect.w, cmd.wrap);
    const std::vector<UITextGlyph>& glyphs = layout_.glyphs();
    if (layout_.lines().empty()) return;
    runColors_.clear();
    for (const RichTextRun& run : layout_.runs()) {
        const Color c =
            run.colored ? Color{run.color.r, run.color.g, run.color.b, run.color.a * cmd.color.a}
                        : cmd.color;
        runColors_.push_back(ToU32(c));
    }

    // Block placement inside the rect.
    const float lineHeight = px * kTextLineSpacing;
    const float blockHeight = layout_.height() * s;
    const float rx = cmd.rect.x * s, ry = cmd.rect.y * s, rw = cmd.rect.w * s, rh = cmd.rect.h * s;
    float y = ry;
    if (cmd.valign == TextVAlign::Middle) y = ry + (rh - blockHeight) * 0.5f;
    if (cmd.valign == TextVAlign::Bottom) y = ry + rh - blockHeight;

    const size_t visible =
        cmd.maxVisibleCharacters < 0
            ? glyphs.size()
            : std::min(glyphs.size(), static_cast<size_t>(cmd.maxVisibleCharacters));
    for (const UITextLine& line : layout_.lines()) {
        const float width = line.width * s;
        float lx = rx;
        if (cmd.align == TextAlign::Center) lx = rx + (rw - width) * 0.5f;
        if (cmd.align == TextAlign::Right) lx = rx + rw - width;
        float gx = lx;
        const float gy = std::round(y);
        for (size_t i = line.begin; i < line.end && i < visible; ++i) {
            const UITextGlyph& g = glyphs[i];
            const ImU32 color = runColors_[g.run];
            // What neither font holds is said once: an icon the icon font lacks, a letter the
            // text font lacks (ImGui would draw its fallback box).
            if (!g.icon && IsIconCodepoint(g.codepoint) && icons_.Loaded())
                NoteMissing(g.codepoint, true);
            else if (!g.icon && hasTextFont_ && !IsBlank(g.codepoint) && g.codepoint != '\n' &&
                     (g.codepoint > 0xFFFF ||
                      !font->FindGlyphNoFallback(static_cast<ImWchar>(g.codepoint))))
                NoteMissing(g.codepoint, false);
            if (g.icon && (color & IM_COL32_A_MASK)) {
                // Icons sit on the text's baseline.
                if (const IconGlyph* ig = icons_.Get(g.codepoint, px)) {
                    const float k = px / ig->size, base = gy + font->Ascent * fs;
                    list->AddImage(ToTextureId(ig->texture),
                                   ImVec2(std::round(gx) + ig->x0 * k, base + ig->y0 * k),
                                   ImVec2(std::round(gx) + ig->x1 * k, base + ig->y1 * k),
                                   ImVec2(ig->u0, ig->v0), ImVec2(ig->u1, ig->v1), color);
                }
            } else if (!g.icon && !IsBlank(g.codepoint) && g.codepoint != '\n' &&
                       g.codepoint <= 0xFFFF && (color & IM_COL32_A_MASK)) {
                const ImWchar c = static_cast<ImWchar>(g.codepoint);
                font->RenderChar(list, px, ImVec2(std::round(gx), gy), color, c);
                if (g.bold)
                    font->RenderChar(list, px, ImVec2(std::round(gx + boldShift), gy), color, c);
            }
            gx += g.advance * s;
        }
        y += lineHeight;
    }
}

void UiDraw::DrawIcon(const UIDrawCmd& cmd, float s, ImDrawList* list) {
    if (cmd.color.a <= 0 || cmd.iconCodepoint == 0) return;
    const float w = cmd.rect.w * s, h = cmd.rect.h * s;
    if (w <= 0 || h <= 0) return;
    if (icons_.Loaded() && !icons_.Has(cmd.iconCodepoint)) {
        NoteMissing(cmd.iconCodepoint, true);
        return;
    }
    // The size at which the glyph's inked box fits the rect, keeping its shape.
    const float size = icons_.SizeToFit(cmd.iconCodepoint, w, h);
    const IconGlyph* g = size > 0 ? icons_.Get(cmd.iconCodepoint, size) : nullptr;
    if (!g) return;
    const float k = size / g->size;
    const float inkW = (g->x1 - g->x0) * k, inkH = (g->y1 - g->y0) * k;
    const float cx = (cmd.rect.x + cmd.rect.w * 0.5f) * s,
                cy = (cmd.rect.y + cmd.rect.h * 0.5f) * s;
    ImVec2 a(std::round(cx - inkW * 0.5f), std::round(cy - inkH * 0.5f));
    list->AddImage(ToTextureId(g->texture), a, ImVec2(a.x + inkW, a.y + inkH), ImVec2(g->u0, g->v0),
                   ImVec2(g->u1, g->v1), ToU32(cmd.color));
}

void UiDraw::DrawPicture(const UIDrawCmd& cmd, float s, ImDrawList* list, TextureCache& textures) {
    if (!cmd.picture || cmd.color.a <= 0) return;
    ImVec2 p0(cmd.rect.x * s, cmd.rect.y * s);
    ImVec2 p1((cmd.rect.x + cmd.rect.w) * s, (cmd.rect.y + cmd.rect.h) * s);
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    // An empty name means no picture: the white texture then shows the command's colour as a plain
    // rect. A null pointer has already returned above without drawing.
    const GpuTexture& tex = cmd.picture->empty() ? textures.White() : textures.Get(*cmd.picture);
    // Pictures are stored bottom row first (as the 3D pass wants), so v runs upwards.
    ImVec2 uv0(0, 1), uv1(1, 0);
    float radius = std::min(cmd.cornerRadius * s, std::min(p1.x - p0.x, p1.y - p0.y) * 0.5f);
    if (radius > 0)
        list->AddImageRounded(ToTextureId(tex.id), p0, p1, uv0, uv1, ToU32(cmd.color), radius);
    else
        list->AddImage(ToTextureId(tex.id), p0, p1, uv0, uv1, ToU32(cmd.color));
}

}  // namespace openhouse
