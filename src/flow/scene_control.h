// Scene sections per level state: remembers the section of the state last broadcast.
//
//   SceneControl::Instance()->CurrentDetails   // the entry recorded last, or null
//
// It listens to the level controller's state broadcast for as long as it lives; the
// broadcast outlives scene reloads, so each scene's SceneControl subscribes afresh.
#pragma once

#include <vector>

#include "flow/game_manager.h"
#include "platform/core/object.h"

namespace openhouse {

struct SceneDetails {
    OPENHOUSE_RECORD(SceneDetails)
public:
    GameState associatedGameState = GameState::Start;
    Handle<GameObject> scene;
    void ShowScene() {
        if (GameObject* s = scene.Get()) s->SetActive(true);
    }
    void HideScene() {
        if (GameObject* s = scene.Get()) s->SetActive(false);
    }
};

class SceneControl final : public Component {
    OPENHOUSE_TYPE(SceneControl)
public:
    std::vector<SceneDetails> allDetails;
    const SceneDetails* CurrentDetails = nullptr;

    static SceneControl* Instance();
    void SwitchScene(GameState state);
    bool Contains(GameState state) const;
    const SceneDetails& GetDetails(GameState state) const;
    GameState CurrentState() const;

    void Awake() override;
};

}  // namespace openhouse
