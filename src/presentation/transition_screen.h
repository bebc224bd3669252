// The full-screen fade that covers scene loads and changes of step.
//
//   transitionScreen->Transition();   // cover, hold transitionDelay seconds, uncover
//   transitionScreen->FadeOut();      // cover and stay covered (before a reload)
//
// Every scene load starts covered in black and fades in. Fades run in game time, so a pause
// freezes them; each call starts a new routine and earlier ones keep running, the later
// writer winning each frame. The alpha written may overshoot 0 or 1 by less than one step.
#pragma once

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

    void FadeIn();
    void FadeOut();
    void Transition();
    void Start() override;

private:
    void BlendStep(float& value, float goal);
    Routine TransitionIn();
    Routine TransitionOut();
    Routine StartTransition();
};

}  // namespace openhouse
