// The option buttons: contents, locking, colours and the hand-over to the next step.
#include "dialogue/dialogue_options_set.h"

#include "dialogue/dialogue_panel.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Drives the three option buttons by position, 0 to 2, and passes the end of their exit transition
// on to the dialogue panel. SetOptions writes a step's contents, SetEnabledAll locks or unlocks
// the buttons, and the colour methods tint them. TransitionToNextSet only fires the animator
// trigger; OnTransitionExitCompleted then has the panel display options again. SetPanel must come
// first, or that last call does nothing.
OPENHOUSE_REGISTER(DialogueOptionsSet, Component) {
    r.Field("anim", &DialogueOptionsSet::anim).Required();
    r.Field("optionOne", &DialogueOptionsSet::optionOne).Required();
    r.Field("optionTwo", &DialogueOptionsSet::optionTwo).Required();
    r.Field("optionThree", &DialogueOptionsSet::optionThree).Required();
    r.Field("buttonOne", &DialogueOptionsSet::buttonOne).Required();
    r.Field("buttonTwo", &DialogueOptionsSet::buttonTwo).Required();
    r.Field("buttonThree", &DialogueOptionsSet::buttonThree).Required();
    r.Operation("TransitionToNextSet", &DialogueOptionsSet::TransitionToNextSet);
    r.Operation("OnTransitionExitCompleted", &DialogueOptionsSet::OnTransitionExitCompleted);
    r.Operation("Enable", &DialogueOptionsSet::Enable);
    r.Operation("Disable", &DialogueOptionsSet::Disable);
    r.Operation("ResetColors", &DialogueOptionsSet::ResetColors);
}

const char* const DialogueOptionsSet::Transition = "Transition";

void DialogueOptionsSet::SetPanel(DialoguePanel* panel) {
    panel_ = panel;
}

// Option and Button must keep the same order, since SetEnabledAll treats equal indices as one
// button.
DialogueButton* DialogueOptionsSet::Option(int32_t index) const {
    switch (index) {
        case 0:
            return optionOne.Get();
        case 1:
            return optionTwo.Get();
        case 2:
            return optionThree.Get();
        default:
            return nullptr;
    }
}

UIButton* DialogueOptionsSet::Button(int32_t index) const {
    switch (index) {
        case 0:
            return buttonOne.Get();
        case 1:
            return buttonTwo.Get();
        case 2:
            return buttonThree.Get();
        default:
            return nullptr;
    }
}

// Button i shows step.Options[i], the same position that IsCorrectOption expects. If a step has
// fewer entries or an empty one, that button keeps its earlier contents.
void DialogueOptionsSet::SetOptions(const DialogueStep& step) {
    for (int32_t i = 0; i < 3; ++i) {
        DialogueButton* button = Option(i);
        const DialogueOption* option =
            static_cast<size_t>(i) < step.Options.size() ? step.Options[i].Get() : nullptr;
        if (button && option) button->Initialize(*option);
    }
}

// Both halves are switched together: the component with the contents and the button that takes the
// press.
void DialogueOptionsSet::SetEnabledAll(bool on) {
    for (int32_t i = 0; i < 3; ++i) {
        if (DialogueButton* option = Option(i)) option->SetEnabled(on);
        if (UIButton* button = Button(i)) button->SetInteractable(on);
    }
}

// The contents stay unchanged here, so the old options remain readable while they leave.
void DialogueOptionsSet::TransitionToNextSet() {
    if (Animator* a = anim.Get()) a->SetTrigger(Transition);
}

void DialogueOptionsSet::OnTransitionExitCompleted() {
    if (DialoguePanel* panel = panel_.Get()) panel->DisplayOptions();
}

// An index outside 0 to 2 finds no button and is ignored.
void DialogueOptionsSet::SetColor(int32_t index, Color color) {
    if (DialogueButton* option = Option(index)) option->SetButtonColor(color);
}

void DialogueOptionsSet::ResetColors() {
    // White replaces the right or wrong colour left by the previous pick.
    for (int32_t i = 0; i < 3; ++i) SetColor(i, Color::White());
}

}  // namespace openhouse
