// Whether the player is with the game: the window has focus, is not minimised, and the app is
// not in the background on a phone.
//
//   AppFocus::SetAway(true);                          // the window loop, on focus lost
//   if (AppFocus::Departures() != seen) PauseLevel();  // the game, once per frame
//   if (!AppFocus::Away()) ShowPausedOverlay();
//
// A count of departures rather than a flag for "left this frame", so a departure and a return
// between two frames still count. One state for each engine, which makes it (present, no
// departures yet); main thread only. Not here: what the game does about it (the level's leave
// pause does that).
#pragma once

#include <cstdint>
#include <memory>

namespace openhouse {

class Service;

class AppFocus {
public:
    static bool Away();
    static uint32_t Departures();  // how often the player has left since the engine was made
    static void SetAway(bool away);

    static std::unique_ptr<Service> MakeService();  // the engine's
};

}  // namespace openhouse
