// The dialogue screen: the customer's three desires as rows, two progress bars that count the
// right picks, the customer's speech bubble and three option buttons, one pick per step.
//
//   DialogueManager::Instance()->StartDialogue();   // shows the panel and its first step
//   panel->PickDialogue(2);                          // the third button (an authored binding)
//
// A canvas of the canvas registry. A pick scores the step, colours the buttons, marks the
// desire row, lets the customer answer and starts the buttons' "Transition"; its exit shows
// the next step, and after the last one the panel's closing animation ("End", with the
// deal's handshake) ends with OnExitAnimationCompleted, which hands the level on. Activate,
// Deactivate, ClearSpeech, OnSpeech and DisplayOptions are the hooks a variant of the screen
// replaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/customer_dialogue_perk.h"
#include "dialogue/dialogue_options_set.h"
#include "dialogue/speech_bubble.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class DialoguePanel : public UICanvasElement {
    OPENHOUSE_TYPE(DialoguePanel)
public:
    // Each frame a bar covers this share of its remaining distance per second of game time;
    // the share is at most all of it.
    static constexpr float kBarSpeed = 8.0f;
    static const char* const End;  // the closing animation's trigger
    // The customer's trigger for the handshake that seals the deal, in the closing animation.
    static const char* const Deal;

    // The dialogue screen: the registry's canvas of exactly this class, else of exactly the
    // chat-message variant's; null for none.
    static DialoguePanel* Registered();

    Handle<DialogueOptionsSet> dialogueOptionSet;
    std::vector<Handle<CustomerDialoguePerk>> perks;
    Handle<UISlider> progressBar;
    Handle<UISlider> nextProgressBar;
    Handle<SpeechBubble> speechBubble;

    // Run time.
    bool lastPromptCorrect = false;
    Handle<const DialogueOption> lastDialogueOption;
    float progressBarTarget = 0;
    float nextProgressBarTarget = 0;
    Handle<Animator> dialogueAnimator;

    void Activate() override { gameObject()->SetActive(true); }
    void Deactivate() override { gameObject()->SetActive(false); }
    virtual void ClearSpeech();
    virtual void OnSpeech(const std::string& message);
    virtual void DisplayOptions();

    void ToggleContent(bool enable);
    void ShowContent() { ToggleContent(true); }
    void HideContent() { ToggleContent(false); }
    void LockAllOptions();
    void UnlockAllOptions();
    void ToggleAnimations(bool enabled);
    void UpdateProgressBar();
    void ResetDialogue();
    void PickDialogue(int32_t option);
    void CheckPerk(int32_t index, bool correct);
    void ColorOptions(int32_t chosenOption, int32_t correctOption);
    void ResetState();
    void ColorPerks();
    void OnExitAnimationCompleted();
    // The closing animation's beat: the customer shakes on the deal (the trigger Deal on their
    // model's animator) and the moment sounds.
    void CelebrateDeal();

    // One frame of both bars' motion over `deltaTime` seconds of game time.
    void MoveBars(float deltaTime);
    // value moved toward target by the bars' per-frame share.
    static float StepToward(float value, float target, float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Whether the step on screen has had its pick.
    bool StepScored() const { return stepScored_; }

protected:
    // Sets "End" once a dialogue: the step hand-over and a variant's own timer may both ask,
    // and a second trigger would wait in the controller to replay the closing.
    void SetEnd();

private:
    // A step is scored once: the buttons come back enabled with the last step while the
    // closing animation starts, and a press then must not count again.
    bool stepScored_ = true;
    bool endSet_ = false;
};

}  // namespace openhouse
