// What SDL's video layer offers here, asked before the window loop relies on it.
//
//   SDL_InitSubSystem(SDL_INIT_VIDEO);
//   std::string why = VideoDriverProblem();     // empty: a GL window can be tried
//   if (!context) report(DescribeOfferedGl(window));  // after a refused 3.3 core context
//
// With no display reachable SDL falls back to its offscreen or dummy driver; a game that took
// them would run with nothing on screen (and, without vsync, as fast as every core allows).
// Those drivers count as no display unless SDL_VIDEODRIVER names them. A driver that cannot
// load OpenGL at all is no display either, asked for or not.
// Not here: opening the window or the context (sdl_loop.cpp).
#pragma once

#include <string>
#include <string_view>

struct SDL_Window;

namespace openhouse {

// SDL's drivers that show nothing: "offscreen" and "dummy".
bool IsWindowlessVideoDriver(std::string_view driver);

// Whether `requested` (SDL_VIDEODRIVER's value, a comma-separated list, or null) names the
// driver, in any case.
bool VideoDriverRequested(std::string_view driver, const char* requested);

// With SDL's video subsystem up: empty when its driver can show a GL window, otherwise why not.
std::string VideoDriverProblem();

// Starts SDL's video subsystem and asks VideoDriverProblem, keeping both when the answer is
// good: the window opened next reuses this start (and the GL library already loaded) instead
// of a second one. True when a GL window can be tried; otherwise `why` says why not and video
// is down again. Calls while it is kept return true at once.
bool KeepVideoStarted(std::string& why);
// Ends what KeepVideoStarted kept; nothing when nothing is kept.
void StopKeptVideo();

// The OpenGL a plain context on this window gets, for a message when the context the
// renderer needs was refused: "OpenGL 3.0 Mesa 22.3.6 (llvmpipe ...)".
std::string DescribeOfferedGl(SDL_Window* window);

}  // namespace openhouse
