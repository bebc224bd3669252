// Icon rasterising with stb_truetype and shelf packing into texture pages.
#include "platform/render/icon_cache.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/draw_data_renderer.h"

namespace openhouse {
namespace {

// Rasterises icons on first request and keeps them in coverage textures. Get rounds the size up to
// a step and looks up the code point and step in glyphs_. On a miss, Place reserves a padded cell,
// stb_truetype draws into scratch_, and the cell is uploaded. Until Load succeeds, lookups report
// no icon. A miss in Get needs the current GL context and can leave a page texture bound and the
// unpack alignment at 1.
constexpr int kPageSize = 512;
constexpr int kPadding = 1;          // transparent border so filtering never reads a neighbour
constexpr float kSmallestSize = 12;  // pixels
constexpr int kStepsPerOctave = 4;
constexpr int kLargestStep = 22;  // 12 * 2^(22/4) ~ 540 px, more than any phone needs

int StepFor(float pixelSize) {
    if (pixelSize <= kSmallestSize) return 0;
    // Rounds up, so glyphs are shrunk rather than enlarged up to the last step: 90 px gives
    // log2(7.5) * 4 = 11.6, so step 12, which is 96 px. The small subtraction keeps an exact step,
    // such as 24 px at step 4, from tipping into the next through float error.
    int step =
        static_cast<int>(std::ceil(std::log2(pixelSize / kSmallestSize) * kStepsPerOctave - 1e-4f));
    return std::clamp(step, 0, kLargestStep);
}

float SizeOfStep(int step) {
    return kSmallestSize * std::exp2(static_cast<float>(step) / kStepsPerOctave);
}

}  // namespace

struct IconCache::FontInfo {
    stbtt_fontinfo info;
};

IconCache::IconCache() = default;
IconCache::~IconCache() = default;

bool IconCache::Load(const std::string& fontPath) {
    font_.clear();
    std::FILE* f = std::fopen(fontPath.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::vector<unsigned char> data(size > 0 ? static_cast<size_t>(size) : 0);
    bool ok = size > 0 && std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    if (!ok) return false;
    if (!info_) info_ = std::make_unique<FontInfo>();
    // stb_truetype keeps a pointer to these bytes instead of copying them, so font_ must hold them
    // before the init call and stay unchanged while info_ is in use.
    font_ = std::move(data);
    if (!stbtt_InitFont(&info_->info, font_.data(), stbtt_GetFontOffsetForIndex(font_.data(), 0))) {
        font_.clear();
        return false;
    }
    return true;
}

bool IconCache::Has(uint32_t codepoint) const {
    return Loaded() && stbtt_FindGlyphIndex(&info_->info, static_cast<int>(codepoint)) != 0;
}

float IconCache::SizeToFit(uint32_t codepoint, float w, float h) const {
    if (!Loaded()) return 0;
    int glyph = stbtt_FindGlyphIndex(&info_->info, static_cast<int>(codepoint));
    int x0, y0, x1, y1;
    if (!glyph || !stbtt_GetGlyphBox(&info_->info, glyph, &x0, &y0, &x1, &y1) || x1 <= x0 ||
        y1 <= y0)
        return 0;
    const float perPixel = stbtt_ScaleForPixelHeight(&info_->info, 1.0f);
    return std::min(w / (static_cast<float>(x1 - x0) * perPixel),
                    h / (static_cast<float>(y1 - y0) * perPixel));
}

const IconGlyph* IconCache::Get(uint32_t codepoint, float pixelSize) {
    if (!Loaded() || pixelSize <= 0) return nullptr;
    const int step = StepFor(pixelSize);
    // Steps stop at 22, so they fit in the low eight bits: 0xF015 at step 12 becomes 0xF0150C.
    const uint64_t key = (static_cast<uint64_t>(codepoint) << 8) | static_cast<uint64_t>(step);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second.texture ? &it->second : nullptr;

    IconGlyph g;
    const int glyph = stbtt_FindGlyphIndex(&info_->info, static_cast<int>(codepoint));
    if (glyph) {
        const float size = SizeOfStep(step);
        const float scale = stbtt_ScaleForPixelHeight(&info_->info, size);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_->info, &ascent, &descent, &gap);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_->info, glyph, &advance, &bearing);
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&info_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        Page* page = nullptr;
        int px = 0, py = 0;
        // A glyph without ink, or too large for a page, keeps texture 0, the same mark as a code
        // point the font lacks.
        if (w > 0 && h > 0 && Place(w + 2 * kPadding, h + 2 * kPadding, page, px, py)) {
            const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
            // Zeroing the whole cell makes its border transparent. Drawing starts one row down and
            // one pixel in, with the cell's width as stride: for 10 x 8 ink, pw is 12 and the
            // first byte is 13.
            scratch_.assign(static_cast<size_t>(pw * ph), 0);
            stbtt_MakeGlyphBitmap(&info_->info,
                                  &scratch_[static_cast<size_t>(kPadding * pw + kPadding)], w, h,
                                  pw, scale, scale, glyph);
            glBindTexture(GL_TEXTURE_2D, page->texture);
            // Rows are packed without gaps; GL's default alignment of 4 would skew cells whose
            // width is not a multiple of 4.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, px, py, pw, ph, GL_RED, GL_UNSIGNED_BYTE,
                            scratch_.data());
            const float inv = 1.0f / kPageSize;
            g.texture = page->texture;
            g.u0 = static_cast<float>(px + kPadding) * inv;
            g.v0 = static_cast<float>(py + kPadding) * inv;
            g.u1 = static_cast<float>(px + kPadding + w) * inv;
            g.v1 = static_cast<float>(py + kPadding + h) * inv;
            g.x0 = static_cast<float>(x0);
            g.y0 = static_cast<float>(y0);
            g.x1 = static_cast<float>(x1);
            g.y1 = static_cast<float>(y1);
            g.advance = static_cast<float>(advance) * scale;
            g.size = size;
        }
    }
    // Misses are remembered too, so a missing icon costs one lookup per frame, not a raster.
    auto& slot = glyphs_.emplace(key, g).first->second;
    // An unordered_map does not move its elements when it grows, so this pointer stays valid until
    // Clear or the cache's destruction.
    return slot.texture ? &slot : nullptr;
}

// Fills the newest page in shelves, each as tall as its tallest cell; earlier pages are not
// revisited. After a 300 x 40 cell, a 300 x 50 one would reach 600, so it goes to (0, 40). If the
// page is full or there is none, the first pass adds a page and the second succeeds. The returned
// pointer holds only until pages_ next grows.
bool IconCache::Place(int w, int h, Page*& page, int& x, int& y) {
    if (w > kPageSize || h > kPageSize) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!pages_.empty()) {
            Page& p = pages_.back();
            if (p.shelfX + w > kPageSize) {  // next shelf
                p.shelfY += p.shelfHeight;
                p.shelfX = 0;
                p.shelfHeight = 0;
            }
            if (p.shelfY + h <= kPageSize) {
                x = p.shelfX;
                y = p.shelfY;
                p.shelfX += w;
                p.shelfHeight = std::max(p.shelfHeight, h);
                page = &p;
                return true;
            }
        }
        Page fresh;
        glGenTextures(1, &fresh.texture);
        glBindTexture(GL_TEXTURE_2D, fresh.texture);
        std::vector<unsigned char> clear(static_cast<size_t>(kPageSize * kPageSize), 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kPageSize, kPageSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     clear.data());
        SwizzleCoverageToAlpha();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        pages_.push_back(fresh);
    }
    return false;
}

// Glyphs name the pages' textures, so both must go together. The font stays loaded, and icons are
// rasterised again when next asked for.
void IconCache::Clear() {
    for (Page& p : pages_)
        if (p.texture) glDeleteTextures(1, &p.texture);
    pages_.clear();
    glyphs_.clear();
}

}  // namespace openhouse
