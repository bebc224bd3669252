// The dialogue screen's three option buttons and their "Transition" animation.
//
//   set->SetOptions(*manager->CurrentBranch());   // the step's options on buttons 0, 1, 2
//   set->Disable();  set->TransitionToNextSet();  // after a pick: locked, then out and in
//
// The animation calls OnTransitionExitCompleted once the outgoing buttons have left, which
// asks the owning panel for the next step. The panel sets DialoguePanel at its creation.
#pragma once

#include <cstdint>

#include "dialogue/dialogue_button.h"
#include "dialogue/dialogue_option.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"

namespace openhouse {

class DialoguePanel;

class DialogueOptionsSet final : public Component {
    OPENHOUSE_TYPE(DialogueOptionsSet)
public:
    Handle<Animator> anim;
    Handle<DialogueButton> optionOne, optionTwo, optionThree;
    Handle<UIButton> buttonOne, buttonTwo, buttonThree;

    static const char* const Transition;  // the animator trigger

    DialoguePanel* Panel() const { return panel_.Get(); }
    void SetPanel(DialoguePanel* panel);

    void SetOptions(const DialogueStep& step);
    void Enable() { SetEnabledAll(true); }
    void Disable() { SetEnabledAll(false); }
    void TransitionToNextSet();
    void OnTransitionExitCompleted();
    // index 0, 1, 2 picks the button; any other index changes nothing.
    void SetColor(int32_t index, Color color);
    void ResetColors();

    // The button contents at a position 0 to 2, null otherwise.
    DialogueButton* Option(int32_t index) const;
    UIButton* Button(int32_t index) const;

private:
    void SetEnabledAll(bool on);
    Handle<DialoguePanel> panel_;
};

}  // namespace openhouse
