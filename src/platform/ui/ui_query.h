// Questions the game asks of the interface as a whole, answered by the UI service.
//
//   if (UiPointerOverAnyElement()) return;   // the press belongs to a button, not the world
//
// Read-only, main thread. Hit rules (which elements catch the pointer) belong to the UI.
#pragma once

namespace openhouse {

// True when the current pointer position hits at least one interface element of the scene.
bool UiPointerOverAnyElement();

}  // namespace openhouse
