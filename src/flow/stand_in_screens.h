// Placeholder screens for level steps whose real screens are not in the game yet: each shows
// the step's name and a button bound to the level controller's NextState.
//
//   { "type": "StandInScreens", "fields": { "screens": [
//       { "state": "Design", "screen": { "object": "designStandIn" } } ] } }
//
// Every frame the screen of the current level state is shown and the others hidden; while
// paused nothing changes. Real screens replace entries as they arrive.
#pragma once

#include <vector>

#include "flow/game_manager.h"
#include "platform/core/object.h"

namespace openhouse {

struct StandInScreen {
    OPENHOUSE_RECORD(StandInScreen)
public:
    GameState state = GameState::Start;
    Handle<GameObject> screen;
};

class StandInScreens final : public Component {
    OPENHOUSE_TYPE(StandInScreens)
public:
    std::vector<StandInScreen> screens;
    void Update() override;
};

}  // namespace openhouse
