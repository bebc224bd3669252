// The desktop's window on SDL2: it runs the windowed frame loop (platform/window/window_loop.h,
// where RunWindowed and WindowedAvailable are declared and described) and names SDL's keys.
//
//   Key k = KeyFromSdlKeycode(SDLK_ESCAPE);   // Key::Escape
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <cstdint>

#include "platform/services/input.h"
#include "platform/window/window_loop.h"

namespace openhouse {

// The game key for an SDL key code (SDL_Keycode), Key::None for keys the game has no name for.
Key KeyFromSdlKeycode(int32_t keycode);

}  // namespace openhouse
