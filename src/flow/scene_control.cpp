// Scene section tracking.
#include "flow/scene_control.h"

#include "platform/core/type_builder.h"
#include "presentation/singleton.h"

namespace openhouse {

// Remembers which scene section belongs to the state that GameManager last broadcast. Awake
// subscribes SwitchScene to the event, and SwitchScene stores a pointer to the matching entry
// without showing or hiding any object. A state without an entry leaves the previous one in place.
OPENHOUSE_REGISTER_RECORD(SceneDetails) {
    r.Field("associatedGameState", &SceneDetails::associatedGameState);
    r.Field("scene", &SceneDetails::scene);
}

OPENHOUSE_REGISTER(SceneControl, Component) {
    r.Field("allDetails", &SceneControl::allDetails);
}

SceneControl* SceneControl::Instance() {
    return Singleton<SceneControl>::Get();
}

void SceneControl::Awake() {
    // An instance that fails to register does not subscribe, so it records nothing.
    if (!Singleton<SceneControl>::Register(this)) return;
    GameManager::GameStateChangeEvent.AddListener(this, &SceneControl::SwitchScene);
}

void SceneControl::SwitchScene(GameState state) {
    // Points into allDetails, so resizing that vector afterwards would leave the pointer dangling.
    if (Contains(state)) CurrentDetails = &GetDetails(state);
}

bool SceneControl::Contains(GameState state) const {
    for (auto& d : allDetails)
        if (d.associatedGameState == state) return true;
    return false;
}

// The first match wins when two entries name the same state.
const SceneDetails& SceneControl::GetDetails(GameState state) const {
    for (auto& d : allDetails)
        if (d.associatedGameState == state) return d;
    // Callers ask Contains first; an empty entry keeps this safe for a careless one.
    static const SceneDetails none;
    return none;
}

GameState SceneControl::CurrentState() const {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->CurrentState() : GameState::Start;
}

}  // namespace openhouse
