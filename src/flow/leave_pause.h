// The "Paused" card and the pause for a player who leaves: focus lost, the window minimised or
// the app sent to the background pauses the level through GameManager::Pause and holds every
// sound. Whenever the level is paused and the player is there to see it (after Escape, or on
// coming back) the card shows, and its resume button (bound to Resume) carries on.
//
//   { "type": "LeavePause", "fields": { "overlay": { "object": "pausedOverlay" } } }
//   resume button onClick -> LeavePause.Resume
//
// The level controller alone reads Escape, so an Escape on the card resumes exactly once (and
// the card goes with it); a press of the resume button in the same frame as an Escape leaves
// the resuming to the Escape. A departure before the level has left its Start state waits
// until it has, so the first advance is never swallowed.
#pragma once

#include <cstdint>

#include "platform/core/object.h"

namespace openhouse {

class LeavePause final : public Component {
    OPENHOUSE_TYPE(LeavePause)
public:
    Handle<GameObject> overlay;  // shown while the level is paused and the player is there

    // True from the departure until the level runs again.
    bool PausedByLeaving() const { return pausedByLeaving_; }
    void Resume();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowOverlay(bool shown);
    void Release();
    uint32_t seenDepartures_ = 0;
    bool departed_ = false;
    bool pausedByLeaving_ = false;
};

}  // namespace openhouse
