// The full-screen fade that covers scene loads and changes of step.
//
//   transitionScreen->Transition();   // cover, hold transitionDelay seconds, uncover
//   transitionScreen->FadeOut();      // cover and stay covered (before a reload)
//
// Every scene load starts covered in black and fades in. Fades run in game time, so a pause
// freezes them; each call starts a new routine and earlier ones keep running, the later
// writer winning each frame. The alpha written may overshoot 0 or 1 by less than one step.
// FadeOut may run at a speed of its own (fadeOutSpeed): the level's closing fade can take
// the time before the reload, so that the black between two levels stays short. A transition
// may sound as it uncovers the new place (cutSound), the way the view cuts under it.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace openhouse {

class TransitionScreen final : public Component {
    OPENHOUSE_TYPE(TransitionScreen)
public:
    Handle<UIImage> background;
    float transitionSpeed = 2;     // alpha per second of game time; must be positive
    float transitionDelay = 0.5f;  // seconds held covered in the middle of Transition()
    float fadeOutSpeed = 0;        // alpha per second of FadeOut(); 0: transitionSpeed
    std::string cutSound;          // a sound id played as a transition uncovers; empty: none

    void FadeIn();
    void FadeOut();
    void Transition();
    void Awake() override;
    void Start() override;

private:
    void BlendStep(float& value, float goal, float speed);
    Routine TransitionIn();
    Routine TransitionOut(float speed);
    Routine StartTransition();
};

}  // namespace openhouse
