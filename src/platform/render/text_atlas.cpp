// The text atlas: built with ImGui's stb_truetype builder, or restored from its cache file.
//
// Cache file layout (native byte order; the key names the machine's float and int sizes):
//   "OHTA"  u32 layout  u32 key length  key  u64 payload length  u64 payload digest  payload
//   payload: i32 width, height; f32 white pixel u, v; u32 line count, f32 x4 each;
//            u32 font count, per font f32 size, ascent, descent, u32 glyph count, per glyph
//            u32 codepoint | visible << 30 | coloured << 31, f32 advance, x0 y0 x1 y1 u0 v0 u1 v1;
//            then width * height alpha bytes.
#include "platform/render/text_atlas.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/json_text.h"
#include "platform/services/durable_file.h"
#include "platform/ui/text_metrics.h"

namespace openhouse {
namespace {

// The layout's list, so that what is measured is what the atlas holds.
static_assert(sizeof(ImWchar) == sizeof(uint16_t), "ImWchar must be 16 bits wide");
const ImWchar* const kTextRanges = reinterpret_cast<const ImWchar*>(kTextCodepointRanges);

// Horizontal oversampling only pays off for small sizes; large glyphs are detailed enough.
int OversampleFor(float size) {
    return size <= 30 ? 2 : 1;
}

// Far above any atlas of ours (a few megabytes): a size field beyond it is damage, not data.
constexpr uint64_t kMaxPayload = 256u << 20;

void Build(ImFontAtlas& atlas, std::string_view fontBytes, size_t sizeCount) {
    for (size_t i = 0; i < sizeCount; ++i) {
        const float size = kTextPixelSizes[i];
        ImFontConfig cfg;
        cfg.SizePixels = size;
        cfg.OversampleH = OversampleFor(size);
        cfg.OversampleV = 1;
        if (!fontBytes.empty()) {
            cfg.FontDataOwnedByAtlas = false;  // the caller keeps the bytes
            atlas.AddFontFromMemoryTTF(const_cast<char*>(fontBytes.data()),
                                       static_cast<int>(fontBytes.size()), size, &cfg, kTextRanges);
        } else {
#ifndef __EMSCRIPTEN__
            // A desktop install without the font still shows readable text.
            atlas.AddFontDefault(&cfg);
#endif
        }
    }
    // The builder itself, not ImFontAtlas::Build(): that one would bring ImGui's embedded
    // font into the web build, which never draws it.
    ImFontAtlasGetBuilderForStbTruetype()->FontBuilder_Build(&atlas);
}

#ifndef __EMSCRIPTEN__
constexpr char kMagic[4] = {'O', 'H', 'T', 'A'};
constexpr uint32_t kLayout = 1;
constexpr int kMaxSide = 16384;

// Not cryptographic: it tells a damaged file from a whole one, a word at a time so that a
// megabyte of pixels costs well under a millisecond.
uint64_t Digest(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

std::string Key(std::string_view fontBytes, size_t sizeCount, const ImFontAtlas& atlas) {
    char buf[160];
    std::string key;
    std::snprintf(buf, sizeof buf,
                  "imgui %d; layout %u; float %zu int %zu; font %zu bytes %016llx;",
                  IMGUI_VERSION_NUM, kLayout, sizeof(float), sizeof(int), fontBytes.size(),
                  static_cast<unsigned long long>(Digest(fontBytes.data(), fontBytes.size())));
    key += buf;
    for (size_t i = 0; i < sizeCount; ++i) {
        std::snprintf(buf, sizeof buf, " %g/%d", kTextPixelSizes[i],
                      OversampleFor(kTextPixelSizes[i]));
        key += buf;
    }
    key += "; ranges";
    for (const ImWchar* r = kTextRanges; *r; ++r) {
        std::snprintf(buf, sizeof buf, " %x", static_cast<unsigned>(*r));
        key += buf;
    }
    std::snprintf(buf, sizeof buf, "; flags %d padding %d width %d", atlas.Flags,
                  atlas.TexGlyphPadding, atlas.TexDesiredWidth);
    key += buf;
    return key;
}

class Writer {
public:
    template <typename T>
    void Put(T v) {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    std::string out;
};

// Every read is bounds-checked; after the first miss every later read fails too.
class Reader {
public:
    Reader(const char* p, size_t n) : p_(p), end_(p + n) {}
    template <typename T>
    bool Get(T& v) {
        if (static_cast<size_t>(end_ - p_) < sizeof v) return ok_ = false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return ok_;
    }
    const char* Take(size_t n) {
        if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
            ok_ = false;
            return nullptr;
        }
        const char* at = p_;
        p_ += n;
        return at;
    }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool Ok() const { return ok_; }

private:
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

std::string Serialise(const std::string& key, const ImFontAtlas& atlas) {
    Writer payload;
    payload.Put<int32_t>(atlas.TexWidth);
    payload.Put<int32_t>(atlas.TexHeight);
    payload.Put<float>(atlas.TexUvWhitePixel.x);
    payload.Put<float>(atlas.TexUvWhitePixel.y);
    const uint32_t lines = IM_ARRAYSIZE(atlas.TexUvLines);
    payload.Put(lines);
    for (const ImVec4& l : atlas.TexUvLines) payload.Bytes(&l, sizeof l);
    payload.Put<uint32_t>(static_cast<uint32_t>(atlas.Fonts.Size));
    for (const ImFont* font : atlas.Fonts) {
        payload.Put<float>(font->FontSize);
        payload.Put<float>(font->Ascent);
        payload.Put<float>(font->Descent);
        payload.Put<uint32_t>(static_cast<uint32_t>(font->Glyphs.Size));
        for (const ImFontGlyph& g : font->Glyphs) {
            payload.Put<uint32_t>(g.Codepoint | (g.Visible ? 1u << 30 : 0u) |
                                  (g.Colored ? 1u << 31 : 0u));
            for (float v : {g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1})
                payload.Put<float>(v);
        }
    }
    payload.Bytes(atlas.TexPixelsAlpha8,
                  static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight));

    Writer file;
    file.Bytes(kMagic, sizeof kMagic);
    file.Put<uint32_t>(kLayout);
    file.Put<uint32_t>(static_cast<uint32_t>(key.size()));
    file.Bytes(key.data(), key.size());
    file.Put<uint64_t>(payload.out.size());
    file.Put<uint64_t>(Digest(payload.out.data(), payload.out.size()));
    file.out += payload.out;
    return std::move(file.out);
}

// Restores `atlas` (cleared) from the file's bytes; false, with the atlas left cleared, when
// the key differs or anything in the file does not add up.
bool Restore(const std::string& bytes, const std::string& key, size_t sizeCount,
             ImFontAtlas& atlas) {
    Reader head(bytes.data(), bytes.size());
    const char* magic = head.Take(sizeof kMagic);
    uint32_t layout = 0, keyLength = 0;
    uint64_t length = 0, digest = 0;
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !head.Get(layout) ||
        layout != kLayout || !head.Get(keyLength) || keyLength != key.size())
        return false;
    const char* storedKey = head.Take(keyLength);
    if (!storedKey || std::memcmp(storedKey, key.data(), keyLength) != 0) return false;
    if (!head.Get(length) || !head.Get(digest) || length > kMaxPayload || head.Left() != length)
        return false;
    const char* data = head.Take(static_cast<size_t>(length));
    if (!data || Digest(data, static_cast<size_t>(length)) != digest) return false;

    Reader in(data, static_cast<size_t>(length));
    int32_t w = 0, h = 0;
    ImVec2 white;
    uint32_t lines = 0, fonts = 0;
    if (!in.Get(w) || !in.Get(h) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
        !in.Get(white.x) || !in.Get(white.y) || !in.Get(lines) ||
        lines != IM_ARRAYSIZE(atlas.TexUvLines))
        return false;
    ImVec4 uvLines[IM_ARRAYSIZE(atlas.TexUvLines)];
    for (ImVec4& l : uvLines)
        if (const char* p = in.Take(sizeof l)) std::memcpy(&l, p, sizeof l);
    if (!in.Get(fonts) || fonts != sizeCount) return false;

    atlas.TexWidth = w;
    atlas.TexHeight = h;
    for (uint32_t f = 0; f < fonts; ++f) {
        float size = 0, ascent = 0, descent = 0;
        uint32_t count = 0;
        if (!in.Get(size) || !in.Get(ascent) || !in.Get(descent) || !in.Get(count) || count == 0 ||
            count >= 0xFFFF || in.Left() < count * 40ull)
            break;
        ImFont* font = IM_NEW(ImFont);
        atlas.Fonts.push_back(font);
        font->ContainerAtlas = &atlas;
        font->FontSize = size;
        font->Ascent = ascent;
        font->Descent = descent;
        font->Glyphs.resize(static_cast<int>(count));
        for (ImFontGlyph& g : font->Glyphs) {
            uint32_t code = 0;
            in.Get(code);
            g.Codepoint = code & 0x3FFFFFFFu;
            g.Visible = (code >> 30) & 1u;
            g.Colored = (code >> 31) & 1u;
            for (float* v : {&g.AdvanceX, &g.X0, &g.Y0, &g.X1, &g.Y1, &g.U0, &g.V0, &g.U1, &g.V1})
                in.Get(*v);
            if (g.Codepoint > IM_UNICODE_CODEPOINT_MAX) in.Take(~size_t{0});  // fails the read
        }
    }
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    const char* alpha = in.Take(pixels);
    if (!in.Ok() || !alpha || in.Left() != 0 || atlas.Fonts.Size != static_cast<int>(fonts)) {
        atlas.Clear();
        return false;
    }
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(pixels));
    std::memcpy(atlas.TexPixelsAlpha8, alpha, pixels);
    atlas.TexUvScale = ImVec2(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    atlas.TexUvWhitePixel = white;
    std::memcpy(atlas.TexUvLines, uvLines, sizeof uvLines);
    for (ImFont* font : atlas.Fonts) font->BuildLookupTable();
    atlas.TexReady = true;
    return true;
}

#endif  // !__EMSCRIPTEN__

}  // namespace

std::string TextAtlasCachePath(const std::string& cacheDir, size_t sizeCount) {
    return cacheDir + "/text-" + std::to_string(sizeCount) + ".atlas";
}

AtlasOrigin PrepareTextAtlas(ImFontAtlas& atlas, std::string_view fontBytes, size_t sizeCount,
                             const std::string& cacheDir, std::string* warning,
                             std::vector<CacheFile>* later) {
    atlas.Clear();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    if (sizeCount > kTextSizeCount) sizeCount = kTextSizeCount;
#ifdef __EMSCRIPTEN__
    (void)cacheDir;
    (void)warning;
    (void)later;
    Build(atlas, fontBytes, sizeCount);
    return AtlasOrigin::Built;
#else
    // The built-in font is not worth a cache file: it stands in only when the font is missing.
    const bool cached = !cacheDir.empty() && !fontBytes.empty();
    std::string key, path, bytes;
    if (cached) {
        key = Key(fontBytes, sizeCount, atlas);
        path = TextAtlasCachePath(cacheDir, sizeCount);
        std::string why;  // a missing or unreadable file is built anew
        if (ReadRegularFile(path, kMaxPayload + (1u << 20), bytes, why) &&
            Restore(bytes, key, sizeCount, atlas))
            return AtlasOrigin::Cached;
    }
    Build(atlas, fontBytes, sizeCount);
    if (cached && atlas.TexPixelsAlpha8) {
        CacheFile file{path, Serialise(key, atlas)};
        if (later) {
            later->push_back(std::move(file));
            return AtlasOrigin::Built;
        }
        std::string why;
        if (WriteCacheFiles({file}, why) == 0 && warning)
            *warning += "font atlas not cached: " + why + "\n";
    }
    return AtlasOrigin::Built;
#endif
}

}  // namespace openhouse
