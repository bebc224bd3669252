// The game's music made from its score: the whole loop at once, and one mixer pull (a block
// of the output's size) rendered just ahead of what plays, in microseconds.
//
// Run: build/bench/bench_music_synth_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/json_text.h"
#include "platform/services/music_synth.h"

namespace {

using namespace openhouse;

MusicScore GameScore(std::string& error) {
    std::string text;
    std::vector<std::string> errors;
    MusicScore score;
    const std::string path = std::string(OPENHOUSE_DEFAULT_DATA_DIR) + "/music/music_loop.json";
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, error)) return score;
    if (!ParseMusicScore(text, path, score, errors)) error = errors.front();
    return score;
}

void BM_RenderTheWholeLoop(benchmark::State& state) {
    std::string error;
    const MusicScore score = GameScore(error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        MusicSynth synth(score);
        synth.RenderUpTo(synth.Frames());
        benchmark::DoNotOptimize(synth.Samples().data());
    }
    state.counters["seconds"] = score.seconds;
}
BENCHMARK(BM_RenderTheWholeLoop)->Unit(benchmark::kMillisecond);

// What one pull of the web's sound node (2048 frames) costs on the first pass of the loop.
void BM_RenderOnePull(benchmark::State& state) {
    std::string error;
    const MusicScore score = GameScore(error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    auto synth = std::make_unique<MusicSynth>(score);
    size_t at = 0;
    for (auto _ : state) {
        if (at >= synth->Frames()) {
            state.PauseTiming();
            synth = std::make_unique<MusicSynth>(score);
            at = 0;
            state.ResumeTiming();
        }
        at += 2048;
        synth->RenderUpTo(at);
    }
}
BENCHMARK(BM_RenderOnePull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
