// The text atlas at start-up: rasterised from the font, against read back from its cache file.
//
//   cmake --build build --target bench_render_text_atlas_bench -j6
//   build/bench/bench_render_text_atlas_bench
//
// Both make the atlas of the sizes a phone-sized window starts with; neither uploads it (the
// upload costs the same either way). The cache file is written once before the reads.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/core/json_text.h"
#include "platform/render/text_atlas.h"

namespace openhouse {
namespace {

const char* const kFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

std::string Font() {
    std::string bytes, why;
    ReadRegularFile(kFont, kMaxDataFileBytes, bytes, why);  // empty when missing: skipped
    return bytes;
}

void BM_TextAtlasBuilt(benchmark::State& state) {
    const std::string font = Font();
    if (font.empty()) return state.SkipWithError("no text font");
    for (auto _ : state) {
        ImFontAtlas atlas;
        benchmark::DoNotOptimize(PrepareTextAtlas(atlas, font, kFirstTextSizes, "", nullptr));
    }
}
BENCHMARK(BM_TextAtlasBuilt)->Unit(benchmark::kMillisecond);

void BM_TextAtlasFromCache(benchmark::State& state) {
    const std::string font = Font();
    if (font.empty()) return state.SkipWithError("no text font");
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("openhouse-atlas-bench-" + std::to_string(rd()));
    {
        ImFontAtlas atlas;
        PrepareTextAtlas(atlas, font, kFirstTextSizes, dir.string(), nullptr);
    }
    for (auto _ : state) {
        ImFontAtlas atlas;
        if (PrepareTextAtlas(atlas, font, kFirstTextSizes, dir.string(), nullptr) !=
            AtlasOrigin::Cached)
            return state.SkipWithError("the cache file was not read back");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_TextAtlasFromCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace openhouse

BENCHMARK_MAIN();
