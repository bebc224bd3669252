// The page's questions about the level (web_hooks.cpp answers the rest from the interface). The
// platform knows nothing of the game, so the program says how the level's state is read.
//
//   SetWebLevelState([] { return gm ? int(gm->CurrentState()) : -1; },
//                    [](int state) { return GameStateName(GameState(state)); });
//
// Until it is set, there is no level: the state reads -1 and its name "".
#pragma once

namespace openhouse {

// `number`: the level's state, -1 without a level; `name`: the name of a state number.
void SetWebLevelState(int (*number)(), const char* (*name)(int state));

}  // namespace openhouse
