// The windowed frame loop: a window with a GL context, real time, drawn and presented. On the
// desktop the window is SDL2's (platform/sdl/sdl_loop.cpp); in the browser it is the page's
// canvas, through emscripten's HTML5 API (platform/web/html5_window.cpp), where RunWindowed
// hands the frames to the browser and does not return. Both run the same loop (window_run.h),
// and both define the two calls below: the program links one of them.
//
//   std::string error;
//   int status = RunWindowed(engine, options, &error);   // returns when the game quits
//   if (status != 0) report(error);                        // e.g. no display here
//
// Each frame: host.BeforeInput(), the window's events into Input, Input::BeginFrame(),
// host.Step(real seconds, at most 0.1; 1/60 s with options.fixedStep),
// host.BuildRenderFrame() at the drawable size in pixels (as of this frame's events), draw,
// host.EndOfFrame(), present. A frame without input that would look like the last one drawn
// (platform/scene/frame_change.h) is neither drawn nor presented, and the loop then waits up
// to about a frame for input instead of spinning; game time runs on all the same. Fixed-step
// runs keep unchanged frames too, without waiting, and always draw the frame they save.
// Pointer positions and deltas are given in drawable pixels (the same pixels the frame is
// laid out in), so on a high-density screen they are the window's points times its density.
// A finger is a touch and, while it is the first one down, the pointer too. While the loop
// runs, Input::DrivePointer becomes mouse events pushed into the window's queue, so the
// player bot's clicks take the same path as a mouse's (BeforeInput comes first for that).
// With options.followFocus, focus lost, minimised or the app sent to the background (and
// back) reach AppFocus. The audio service gets the window's output for as long as the loop
// runs.
// F1 shows the developer overlay (DebugView::OverlayOpen() tells the game); with it open, a
// press also picks what is under the pointer (host.DebugPick). With options.screenshotPath and
// options.maxFrames the frame that reaches maxFrames is saved as PNG before it is presented, and
// the loop returns. Not here: what a frame does (the host) and how it is drawn
// (platform/render/renderer.h).
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <string>

#include "platform/engine/debug_view.h"
#include "platform/engine/frame_loop.h"
#include "platform/services/input.h"

namespace openhouse {

// Whether a window can be opened here (a display is reachable); `why` says why not.
bool WindowedAvailable(std::string* why = nullptr);

// 0 when the game quit or the frame limit was reached; otherwise non-zero with `error` set.
int RunWindowed(FrameHost& host, const LoopOptions& options, std::string* error);

}  // namespace openhouse
