// Reveals a label's text one character at a time, in real time (it runs on while paused).
//
//   fade->Hide();  fade->Reveal();                 // 0, 1, ... all characters
//   fade->StartRoutine(fade->RevealTextFixedTime(1.5f));   // the whole text in 1.5 s
//   if (fade->ShowingAllText()) ...
//
// The character count is read afresh at every step, so a text that changes while it is being
// revealed is revealed up to its new length. A second Reveal does not stop the first; both set
// the label's visible-character limit. Routines belong to this component.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace openhouse {

class FadeInText final : public Component {
    OPENHOUSE_TYPE(FadeInText)
public:
    Handle<UILabel> text;
    float wordRevealSpeed = 0.03f;  // real seconds between two revealed characters

    void Reveal();
    void Hide();
    bool ShowingAllText() const;
    // Spreads the reveal over `duration` real seconds; an empty label is revealed at once.
    Routine RevealTextFixedTime(float duration);
    void HideTextByWord();
    void ShowTextByWord() {}

private:
    Routine RevealText(float step);
};

}  // namespace openhouse
