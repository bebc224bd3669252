// The frame loop without a window: fixed 1/60 s frames as fast as the machine runs them.
//
//   LoopOptions opt;  opt.maxFrames = 600;
//   int frames = RunHeadless(engine, opt);   // returns the number of frames run
//
// Nothing is drawn; the UI is still laid out when a host asks (the bot needs positions).
// Used by tests, the player bot and benchmarks; a step takes no real time, so runs replay.
#pragma once

#include <cstdint>

#include "platform/engine/frame_loop.h"

namespace openhouse {

inline constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

// Runs until the host wants to quit or maxFrames frames have run (maxFrames < 0: no limit).
int64_t RunHeadless(FrameHost& host, const LoopOptions& options);
// One frame, for tests that step by hand.
void StepHeadlessFrame(FrameHost& host);

}  // namespace openhouse
