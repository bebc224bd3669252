// Pausing the level when the player leaves the game, and the card a paused level shows.
#include "flow/leave_pause.h"

#include "flow/game_manager.h"
#include "platform/core/type_builder.h"
#include "platform/services/app_focus.h"
#include "platform/services/audio.h"
#include "platform/services/input.h"

namespace openhouse {

OPENHOUSE_REGISTER(LeavePause, Component) {
    r.Field("overlay", &LeavePause::overlay).Required();
    r.Operation("Resume", &LeavePause::Resume);
}

void LeavePause::Awake() {
    // Departures before this scene loaded were answered by the scene that saw them.
    seenDepartures_ = AppFocus::Departures();
    departed_ = AppFocus::Away();
    ShowOverlay(false);
}

void LeavePause::Update() {
    if (AppFocus::Departures() != seenDepartures_) {
        seenDepartures_ = AppFocus::Departures();
        departed_ = true;
    }
    GameManager* level = GameManager::Instance();
    if (!level) return;
    if (departed_ && level->CurrentState() != GameState::Start) {
        departed_ = false;
        level->Pause();  // does nothing when Escape had paused it already
        pausedByLeaving_ = true;
        Audio::SetHeld(true);
    }
    const bool paused = level->CurrentState() == GameState::Paused;
    // Resumed by Escape (or a scene binding of Unpause).
    if (pausedByLeaving_ && !paused) Release();
    // Paused by Escape or by leaving, the same card: a paused game never just looks frozen.
    ShowOverlay(paused && !AppFocus::Away());
}

void LeavePause::Resume() {
    GameManager* level = GameManager::Instance();
    // The level controller reads this frame's Escape after the button: let that one resume.
    if (level && level->CurrentState() == GameState::Paused && !Input::GetKeyDown(Key::Escape))
        level->Unpause();
    Release();
}

void LeavePause::OnDestroy() {
    if (pausedByLeaving_) Audio::SetHeld(false);
}

void LeavePause::Release() {
    pausedByLeaving_ = false;
    ShowOverlay(false);
    Audio::SetHeld(false);
}

void LeavePause::ShowOverlay(bool shown) {
    if (GameObject* o = overlay.Get())
        if (o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace openhouse
