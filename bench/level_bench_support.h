// The level the headless benchmarks measure: SampleScene itself (without the boot before it),
// seeded, at a 540 x 960 window's layout.
//
//   auto engine = BootSeededLevel(state);
//   if (!engine) return;   // the benchmark is skipped with the boot's first fault
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace openhouse {

inline std::unique_ptr<Engine> BootSeededLevel(benchmark::State& state) {
    Log::SetQuiet(true);
    EngineOptions opt;
    opt.dataDir = OPENHOUSE_DEFAULT_DATA_DIR;
    opt.firstScene = "SampleScene";
    opt.seeded = true;
    opt.seed = 1;
    opt.windowPixels = {540, 960};
    auto engine = std::make_unique<Engine>(opt);
    std::vector<std::string> errors;
    if (!engine->Boot(errors)) {
        state.SkipWithError(errors.empty() ? "boot failed" : errors.front().c_str());
        return nullptr;
    }
    return engine;
}

}  // namespace openhouse
