// The level controller: one customer's level as a state machine, from the office to the
// scene reload.
//
//   GameManager::Instance()->NextState();                 // a screen's step is done
//   GameManager::GameStateChangeEvent.AddListener(this, &SceneControl::SwitchScene);
//   int32_t level = GameManager::GlobalLevel();           // the stored level counter
//
// Every advance first broadcasts the state being left, then runs that state's exit steps and
// the next state's entry steps. Escape pauses and resumes (time scale 0 and 1). The level
// counter lives in the settings store under "Level" and rises by one just before the scene
// reloads for the next level. An advance asked for while an earlier advance still waits for
// its delayed continuation (after house selection, the dialogue or the end screen) is
// ignored, so a double press cannot skip a step or report a level twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "customers/client.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/type_registry.h"

namespace openhouse {

class CameraControl;
class DialogueManager;
class HouseManager;
class InteriorDesignManager;
class ProfileManager;
class RealtorManager;
class TransitionScreen;

enum class GameState : int32_t {
    Start = 0,
    Paused = 1,
    CustomerProfile = 2,
    HouseSelect = 3,
    Dialogue = 4,
    Design = 5,
    EndGame = 6,
    Realtor = 7,
};
OPENHOUSE_DECLARE_ENUM(GameState)
const char* GameStateName(GameState s);

// Money the player holds; kept for a later economy, nothing reads it yet.
struct PlayerStats {
    OPENHOUSE_RECORD(PlayerStats)
public:
    float money = 3000000.0f;
    float Money() const { return money; }
    void Save() {}
    void Load() {}
};

class MenuManager final : public Component {
    OPENHOUSE_TYPE(MenuManager)
};

class GameManager final : public Component {
    OPENHOUSE_TYPE(GameManager)
public:
    GameState gameState = GameState::Start;
    GameState previousState = GameState::Start;
    PlayerStats playerStats;
    Handle<ProfileManager> profileManager;
    // The level's customer, made on entry to CustomerProfile; the reload discards it.
    std::unique_ptr<Client> CurrentClient;
    Handle<GameObject> rewardsPanel;
    Handle<RealtorManager> realtorManager;
    Handle<HouseManager> houseManager;
    Handle<TransitionScreen> transitionScreen;
    Handle<DialogueManager> dialogueManager;
    Handle<InteriorDesignManager> designManager;  // the level's design budget and cart

    static GameManager* Instance();
    static Event<GameState> GameStateChangeEvent;
    static int32_t GlobalLevel();
    static void SetGlobalLevel(int32_t level);
    // Levels completed since the process started, whatever the stored counter says.
    static int64_t LevelsCompletedThisRun();

    GameState CurrentState() const { return gameState; }
    CameraControl* Camera() const;
    // The chosen house has the bedrooms and is affordable; false before a house is selected.
    bool HouseSelectSucceeded() const;
    // True while an advance waits for its delayed continuation; new requests are ignored.
    bool AdvancePending() const { return advancePending_; }

    void NextState();
    void AdvanceState() { NextState(); }
    void OpenRealtorScene(bool changeState);
    void CloseRealtorScene();
    void CloseDialogue();
    void Transition();
    void Pause();
    void Unpause();
    // Replaces the model in `model` with a new one of the current client under `location`;
    // its animator runs unless freezeAnimations.
    void SpawnClient(GameObject* location, Handle<GameObject>& model, bool freezeAnimations);
    // One of the current client's model templates, picked by the shared random source.
    GameObject* InstantiateClientModel(GameObject* location);
    // Delayed-call targets.
    void OpenInteriorDecorator();
    void ReloadScene();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void SetState(GameState next);
    void OpenCustomerProfile();
    void OpenHouseSelect();
    void OpenDialogue();
    void OpenRewards();
    void CloseHouseSelect();
    void CloseRewards();
    void HouseSelectExit();
    Routine ClientResponse(std::string message, float delay, bool isPositive);

    bool advancePending_ = false;
};

}  // namespace openhouse
