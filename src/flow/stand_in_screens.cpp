// Shows the placeholder screen of the current level state.
#include "flow/stand_in_screens.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Polls the level state each frame and activates the screens whose entry matches it, with no event
// subscription.
OPENHOUSE_REGISTER_RECORD(StandInScreen) {
    r.Field("state", &StandInScreen::state);
    r.Field("screen", &StandInScreen::screen).Required();
}

OPENHOUSE_REGISTER(StandInScreens, Component) {
    r.Field("screens", &StandInScreens::screens);
}

void StandInScreens::Update() {
    GameManager* gm = GameManager::Instance();
    // Returning early while paused keeps the screen of the interrupted state visible, as no entry
    // would normally match Paused.
    if (!gm || gm->CurrentState() == GameState::Paused) return;
    for (auto& s : screens)
        if (GameObject* go = s.screen.Get()) go->SetActive(s.state == gm->CurrentState());
}

}  // namespace openhouse
