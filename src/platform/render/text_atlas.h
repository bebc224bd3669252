// The UI's text atlas (the text font at the pixel sizes the window needs): rasterised with
// stb_truetype, or read back from a cache file an earlier start wrote.
//
//   std::string warning;
//   AtlasOrigin how = PrepareTextAtlas(atlas, fontBytes, 4, saveDir + "/cache/fonts", &warning);
//   ImFont* smallest = atlas.Fonts[0];   // one font per size, ascending
//
// A cache file is keyed by everything its pixels depend on (the font file's bytes, the sizes and
// their oversampling, the glyph ranges, ImGui's version and the file layout) and its contents are
// checked whole, so a missing, stale, short or damaged file is simply rebuilt and then replaced.
// The atlas keeps its CPU pixels (uploading and freeing them is the caller's); no GL here. The web
// build has no cache: its save folder lives in IndexedDB, where a megabyte of pixels would cost
// more to store and sync than rasterising costs.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/cache_files.h"

struct ImFontAtlas;

namespace openhouse {

// Pixel sizes of the text atlas, about 1.4x apart: text is drawn from the next size up, so it
// is scaled down by at most that much and stays crisp. The first kFirstTextSizes are built at
// start (enough for a phone-sized window); larger ones when a larger window asks for them.
inline constexpr float kTextPixelSizes[] = {18, 26, 36, 50, 70, 98, 136, 190};
inline constexpr size_t kTextSizeCount = sizeof(kTextPixelSizes) / sizeof(kTextPixelSizes[0]);
inline constexpr size_t kFirstTextSizes = 4;

enum class AtlasOrigin { Built, Cached };

// Clears `atlas` and fills it with the first `sizeCount` sizes of the font in `fontBytes` (which
// must outlive the atlas's fonts). Empty bytes: ImGui's built-in font on the desktop, no text
// font on the web (its page always packs the fonts). Empty `cacheDir`: nothing cached. A built
// atlas's file is written at once, or, given `later`, added to it for the caller to write with
// others (platform/render/cache_files.h). A cache that cannot be written is reported in
// `warning`; the atlas is built all the same.
AtlasOrigin PrepareTextAtlas(ImFontAtlas& atlas, std::string_view fontBytes, size_t sizeCount,
                             const std::string& cacheDir, std::string* warning,
                             std::vector<CacheFile>* later = nullptr);

// The cache file PrepareTextAtlas reads and writes for `sizeCount` sizes.
std::string TextAtlasCachePath(const std::string& cacheDir, size_t sizeCount);

}  // namespace openhouse
