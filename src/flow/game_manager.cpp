// The level state machine: advances, entry and exit steps, pause, the level counter.
#include "flow/game_manager.h"

#include <limits>

#include "customers/profile_manager.h"
#include "customers/realtor_manager.h"
#include "design/interior_design_manager.h"
#include "dialogue/dialogue_manager.h"
#include "dialogue/dialogue_panel.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "houses/house_select.h"
#include "houses/plot.h"
#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/type_builder.h"
#include "platform/scene/animator.h"
#include "platform/scene/asset.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "presentation/camera_control.h"
#include "presentation/singleton.h"
#include "presentation/transition_screen.h"
#include "presentation/ui_canvas_manager.h"
#include "startup/analytics_event_manager.h"

namespace openhouse {

// Runs one level as a switch over gameState. NextState broadcasts the current state, then either
// enters the next one at once or schedules a delayed step and sets advancePending_, which turns
// away further calls. ClientResponse and OpenInteriorDecorator clear that flag when their wait
// ends; once ReloadScene is scheduled it stays set. The Open methods set the new state and then
// call the managers through null-checked handles, so an absent manager skips its step but not the
// state change. CurrentClient, filled on entry to the customer profile, carries through the house
// choice, the spoken answer and the final reaction.
OPENHOUSE_REGISTER_ENUM(GameState, "GameState",
                        {{"Start", 0},
                         {"Paused", 1},
                         {"CustomerProfile", 2},
                         {"HouseSelect", 3},
                         {"Dialogue", 4},
                         {"Design", 5},
                         {"EndGame", 6},
                         {"Realtor", 7}})

OPENHOUSE_REGISTER_RECORD(PlayerStats) {
    r.Field("money", &PlayerStats::money);
}

OPENHOUSE_REGISTER(MenuManager, Component) {}

OPENHOUSE_REGISTER(GameManager, Component) {
    r.Field("gameState", &GameManager::gameState);
    r.Field("previousState", &GameManager::previousState);
    r.Field("playerStats", &GameManager::playerStats);
    r.Field("profileManager", &GameManager::profileManager).Required();
    r.Field("rewardsPanel", &GameManager::rewardsPanel).Required();
    r.Field("realtorManager", &GameManager::realtorManager).Required();
    r.Field("transitionScreen", &GameManager::transitionScreen).Required();
    r.Field("houseManager", &GameManager::houseManager).Required();
    r.Field("dialogueManager", &GameManager::dialogueManager);
    r.Field("designManager", &GameManager::designManager);
    r.Operation("NextState", &GameManager::NextState);
    r.Operation("AdvanceState", &GameManager::AdvanceState);
    r.Operation("Pause", &GameManager::Pause);
    r.Operation("Unpause", &GameManager::Unpause);
    r.Operation("Transition", &GameManager::Transition);
    // NextState passes CloseDialogue, OpenInteriorDecorator and ReloadScene to Invoke as strings,
    // so a rename here has to be matched there.
    r.Operation("CloseDialogue", &GameManager::CloseDialogue);
    r.Operation("CloseRealtorScene", &GameManager::CloseRealtorScene);
    r.Operation("OpenRealtorScene", &GameManager::OpenRealtorScene);
    r.Operation("OpenInteriorDecorator", &GameManager::OpenInteriorDecorator);
    r.Operation("ReloadScene", &GameManager::ReloadScene);
}

Event<GameState> GameManager::GameStateChangeEvent;

namespace {
const char* const kLevelKey = "Level";
// Seconds between the fade and the next step; the fade itself covers the change.
constexpr float kStepDelay = 1.0f;
// The wait between the end screen's fade-out and ReloadScene.
constexpr float kReloadDelay = 2.0f;
// The wait between opening the dialogue and the customer's answer to the house choice.
constexpr float kResponseDelay = 0.5f;
}  // namespace

// The dialogue screen, plain or chat-message.
bool HasDialogueScreen() {
    return DialoguePanel::Registered() != nullptr;
}

// Falls back to "?" for a value with no registered name, so the trace in SetState gets a string
// and not null.
const char* GameStateName(GameState s) {
    const char* n = EnumInfoOf<GameState>().NameOf(static_cast<int32_t>(s));
    return n ? n : "?";
}

GameManager* GameManager::Instance() {
    return Singleton<GameManager>::Get();
}

int32_t GameManager::GlobalLevel() {
    return Settings::GetInt(kLevelKey, 0);
}

void GameManager::SetGlobalLevel(int32_t level) {
    Settings::SetInt(kLevelKey, level);
}

CameraControl* GameManager::Camera() const {
    return CameraControl::Instance();
}

// Both conditions must hold: enough bedrooms at too high a cost still counts as a failed choice.
// Without a client the answer is false.
bool GameManager::HouseSelectSucceeded() const {
    const Client* client = CurrentClient.get();
    return client && client->BedroomsMet() && client->CostMet();
}

void GameManager::Awake() {
    Time::SetTargetFrameRate(Time::displayRefreshRate());
    Singleton<GameManager>::Register(this);
}

// The level number is reported before the first advance, which leaves Start and opens the customer
// profile.
void GameManager::Start() {
    AnalyticsEventManager::StartLevel(GlobalLevel());
    NextState();
}

// The state is read once per key press, so one Escape either pauses or resumes and cannot do both
// in the same frame.
void GameManager::Update() {
    if (!Input::GetKeyDown(Key::Escape)) return;
    if (gameState == GameState::Paused) {
        Unpause();
    } else {
        Pause();
    }
}

// Traces real changes only and does not broadcast. GameStateChangeEvent is raised by NextState
// alone, so listeners do not hear of Pause or Unpause.
void GameManager::SetState(GameState next) {
    if (next == gameState) return;
    Trace::Write("state", {{"from", GameStateName(gameState)}, {"to", GameStateName(next)}});
    gameState = next;
}

void GameManager::Pause() {
    // A second pause would make "paused" the state to return to and lock the level.
    if (gameState == GameState::Paused) return;
    // Saved before SetState overwrites gameState; Unpause goes back to this value.
    previousState = gameState;
    SetState(GameState::Paused);
    Time::SetTimeScale(0);
}

void GameManager::Unpause() {
    SetState(previousState);
    Time::SetTimeScale(1);
}

void GameManager::NextState() {
    // Tested ahead of the broadcast, so listeners do not see a request that is turned away.
    if (advancePending_) return;
    // Listeners get the state being left: the first advance of a level sends Start, although
    // CustomerProfile is what opens.
    GameStateChangeEvent.Invoke(gameState);
    switch (gameState) {
        case GameState::Start:
        case GameState::Realtor:
            OpenCustomerProfile();
            break;
        // An advance asked for while paused is broadcast but changes nothing; the level moves on
        // only after Unpause.
        case GameState::Paused:
            break;
        case GameState::CustomerProfile:
            if (ProfileManager* profiles = profileManager.Get()) profiles->CloseCustomerPreview();
            OpenHouseSelect();
            break;
        case GameState::HouseSelect:
            HouseSelectExit();
            break;
        case GameState::Dialogue:
            if (TransitionScreen* t = transitionScreen.Get()) t->Transition();
            // Held until OpenInteriorDecorator clears it. CloseDialogue, scheduled with the same
            // delay, leaves it alone.
            advancePending_ = true;
            Invoke("CloseDialogue", kStepDelay);
            Invoke("OpenInteriorDecorator", kStepDelay);
            break;
        case GameState::Design:
            OpenRewards();
            break;
        case GameState::EndGame:
            CloseRewards();
            if (TransitionScreen* t = transitionScreen.Get()) t->FadeOut();
            // Nothing in this class clears the flag after this point, so a second press on the end
            // screen cannot schedule another ReloadScene and count the level twice.
            advancePending_ = true;
            Invoke("ReloadScene", kReloadDelay);
            break;
    }
}

void GameManager::HouseSelectExit() {
    CloseHouseSelect();
    float delay = 0;
    if (HasDialogueScreen()) {
        if (TransitionScreen* t = transitionScreen.Get()) t->Transition();
        delay = kStepDelay;
    }
    // Judged now, before any wait, and handed to the routine by value, so the answer reflects the
    // house chosen at this moment.
    bool positive = HouseSelectSucceeded();
    std::string message = positive ? "Perfect!" : "Not That!";
    // The customer's spoken answer; the log keeps it for runs without a speech bubble.
    Log::Info("Customer: " + message);
    // Set before the routine starts, because ClientResponse is what clears it; the other order
    // could overwrite that clear and block later advances.
    advancePending_ = true;
    StartRoutine(ClientResponse(std::move(message), delay, positive));
}

// Takes the message by value because the coroutine outlives the call that started it, and a
// reference would dangle after the first wait. With a dialogue screen the dialogue opens 1 s after
// the choice and the answer follows 0.5 s later. Without one the delay is 0 and the routine ends
// after OpenDialogue, with no spoken answer.
Routine GameManager::ClientResponse(std::string message, float delay, bool isPositive) {
    co_await WaitForSeconds{delay};
    // Advances are accepted again from here, so NextState can already leave the dialogue during
    // the response delay that follows.
    advancePending_ = false;
    OpenDialogue();
    if (!HasDialogueScreen()) co_return;
    OpenRealtorScene(false);
    co_await WaitForSeconds{kResponseDelay};
    // The client is looked up after the wait and not before it, so no pointer is held across the
    // suspension.
    if (DialogueActor* actor = CurrentClient ? CurrentClient->ClientActor.Get() : nullptr)
        actor->Respond(message, isPositive);
}

void GameManager::OpenCustomerProfile() {
    SetState(GameState::CustomerProfile);
    OpenRealtorScene(false);
    ProfileManager* profiles = profileManager.Get();
    // The client must exist before the office is asked to spawn it, since InstantiateClientModel
    // picks the model from CurrentClient's profile.
    if (profiles) CurrentClient = profiles->NewClient();
    if (RealtorManager* office = realtorManager.Get()) office->SpawnClient();
    if (profiles) profiles->StartCustomerPreview();
}

// The state changes even when there is no client or profile; in that case the house manager is not
// asked to open the selection.
void GameManager::OpenHouseSelect() {
    SetState(GameState::HouseSelect);
    const CustomerProfile* p = CurrentClient ? CurrentClient->Profile.Get() : nullptr;
    if (HouseManager* m = houseManager.Get(); m && p) m->OpenHouseSelect(p->Budget, p->Bedrooms);
}

void GameManager::OpenDialogue() {
    SetState(GameState::Dialogue);
    if (DialogueManager* dialogue = dialogueManager.Get()) dialogue->StartDialogue();
}

void GameManager::OpenInteriorDecorator() {
    // Cleared before the house manager is called: a house without upgrade slots calls NextState
    // from inside that call, and a flag still set would make it return without leaving Design.
    advancePending_ = false;
    SetState(GameState::Design);
    if (HouseManager* m = houseManager.Get()) m->OpenInteriorDecorator();
    // A house with nothing to furnish has moved the level on from inside that call; the end
    // screen and its view stay, and no design screen is put over them.
    const bool skipped = gameState != GameState::Design;
    if (!skipped)
        if (CameraControl* cam = CameraControl::Instance())
            cam->SetCameraState(CameraState::Design, true);
    if (InteriorDesignManager* design = designManager.Get()) design->OpenInteriorDecorator();
}

void GameManager::OpenRewards() {
    SetState(GameState::EndGame);
    // The end screen replaces every other canvas before the customer reacts in the house.
    if (UICanvasManager* canvases = UICanvasManager::Instance())
        canvases->SetActiveCanvas("RewardsCanvas");
    // Each link may be missing: without a selected plot, a house or a client the final view is
    // skipped, yet the rewards panel below still opens.
    if (HouseManager* m = houseManager.Get())
        if (HouseSelect* sel = m->GetHouseSelect())
            if (Plot* plot = sel->CurrentPlot())
                if (House* house = plot->GetHouse(); house && CurrentClient)
                    house->ActivateFinalInsideCamera(*CurrentClient);
    if (GameObject* r = rewardsPanel.Get()) r->SetActive(true);
}

// With changeState false only the view moves to the office and the state stays as the caller set
// it. With true the state becomes Realtor, from which NextState opens a new customer profile.
void GameManager::OpenRealtorScene(bool changeState) {
    if (changeState) SetState(GameState::Realtor);
    if (RealtorManager* office = realtorManager.Get()) office->ShowRealtor();
    if (CameraControl* cam = CameraControl::Instance())
        cam->SetCameraState(CameraState::Realtor, true);
}

void GameManager::CloseRealtorScene() {
    if (RealtorManager* office = realtorManager.Get()) office->HideRealtor();
}

void GameManager::CloseHouseSelect() {
    if (HouseManager* m = houseManager.Get()) m->CloseHouseSelect();
}

void GameManager::CloseDialogue() {
    if (DialogueManager* dialogue = dialogueManager.Get()) dialogue->CloseDialogue();
}

void GameManager::CloseRewards() {
    if (GameObject* r = rewardsPanel.Get()) r->SetActive(false);
    if (RealtorManager* office = realtorManager.Get()) office->HideRealtor();
}

void GameManager::SpawnClient(GameObject* location, Handle<GameObject>& model,
                              bool freezeAnimations) {
    // The old model goes first, whether or not a new one can be made. If instantiation fails, the
    // caller's handle ends up null and does not point at the destroyed model.
    if (GameObject* old = model.Get()) Destroy(old);
    GameObject* fresh = InstantiateClientModel(location);
    model = fresh;
    if (!fresh) return;
    if (Animator* animator = fresh->GetComponentInChildren<Animator>(true))
        animator->SetEnabled(!freezeAnimations);
}

GameObject* GameManager::InstantiateClientModel(GameObject* location) {
    const Client* client = CurrentClient.get();
    const CustomerProfile* profile = client ? client->Profile.Get() : nullptr;
    if (!profile || profile->CharacterModelOptions.empty()) {
        Log::Error("GameManager: the current client has no character model to show");
        return nullptr;
    }
    const auto& options = profile->CharacterModelOptions;
    // The result is used as an index without a further check, so this relies on the upper bound
    // being exclusive: three options must give 0 to 2. The empty list was turned away above.
    int32_t index = EngineRandom::Range(0, static_cast<int32_t>(options.size()));
    const Prefab* prefab = options[static_cast<size_t>(index)].Get();
    return prefab ? Instantiate(*prefab, location) : nullptr;
}

void GameManager::Transition() {
    if (TransitionScreen* t = transitionScreen.Get()) t->Transition();
}

namespace {
// Kept outside the component, so the count survives the scene reload that replaces the
// GameManager.
int64_t g_levelsCompletedThisRun = 0;
}  // namespace

int64_t GameManager::LevelsCompletedThisRun() {
    return g_levelsCompletedThisRun;
}

void GameManager::ReloadScene() {
    // Reported before the counter rises, so the win carries the number that Start reported: level
    // 4 is won as 4, then 5 is stored for the next scene.
    AnalyticsEventManager::WinLevel(GlobalLevel());
    ++g_levelsCompletedThisRun;
    // The counter never goes backwards: at the largest value it stays there.
    const int32_t level = GlobalLevel();
    SetGlobalLevel(level < std::numeric_limits<int32_t>::max() ? level + 1 : level);
    if (Scene* active = SceneManager::GetActiveScene()) SceneManager::LoadScene(active->name());
}

}  // namespace openhouse
