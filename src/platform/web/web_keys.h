// The game key for a browser key name (KeyboardEvent.key: "a", "Escape", "ArrowLeft", " ").
//
//   Key k = KeyFromWebKey(event->key);   // Key::None for keys the game has no name for
//
// Plain C++, so the desktop's tests check it too.
#pragma once

#include <string_view>

#include "platform/services/input.h"

namespace openhouse {

Key KeyFromWebKey(std::string_view key);

}  // namespace openhouse
