// The dialogue screen's scoring, bars, colours and step hand-over.
#include "dialogue/dialogue_panel.h"

#include <algorithm>

#include "customers/client.h"
#include "dialogue/dialogue_actor.h"
#include "dialogue/dialogue_manager.h"
#include "dialogue/dialogue_panel_imessage.h"
#include "flow/game_manager.h"
#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"
#include "platform/services/trace.h"
#include "presentation/color_manager.h"
#include "presentation/ui_canvas_manager.h"
#include "startup/analytics_event_manager.h"

namespace openhouse {

// Scores the player's picks and leads the dialogue screen from step to step. PickDialogue locks
// the buttons, starts their transition, and updates the client's count, the desire row, the
// records and the colours. DisplayOptions then unlocks the buttons and shows the manager's next
// step, or triggers the closing animation when none is left. The flag stepScored_ links the two: a
// pick sets it and only a newly shown step clears it here. The bars just receive targets, which
// Update approaches frame by frame.
OPENHOUSE_REGISTER(DialoguePanel, UICanvasElement) {
    r.PlaysSound("dialogue_right").PlaysSound("dialogue_wrong").PlaysSound("deal");
    r.Field("dialogueOptionSet", &DialoguePanel::dialogueOptionSet).Required();
    // Each of the customer's three desires needs a row of its own, since rows and Traits are
    // matched by position.
    r.Field("perks", &DialoguePanel::perks).Required().MinDistinct(3);
    r.Field("progressBar", &DialoguePanel::progressBar).Required();
    r.Field("nextProgressBar", &DialoguePanel::nextProgressBar).Required();
    r.Field("speechBubble", &DialoguePanel::speechBubble).Required();
    r.Operation("PickDialogue", &DialoguePanel::PickDialogue);
    r.Operation("DisplayOptions", &DialoguePanel::DisplayOptions);
    r.Operation("ShowContent", &DialoguePanel::ShowContent);
    r.Operation("HideContent", &DialoguePanel::HideContent);
    r.Operation("LockAllOptions", &DialoguePanel::LockAllOptions);
    r.Operation("UnlockAllOptions", &DialoguePanel::UnlockAllOptions);
    r.Operation("ToggleAnimations", &DialoguePanel::ToggleAnimations);
    r.Operation("ClearSpeech", &DialoguePanel::ClearSpeech);
    r.Operation("OnSpeech", &DialoguePanel::OnSpeech);
    r.Operation("OnExitAnimationCompleted", &DialoguePanel::OnExitAnimationCompleted);
    r.Operation("CelebrateDeal", &DialoguePanel::CelebrateDeal);
}

const char* const DialoguePanel::End = "End";
const char* const DialoguePanel::Deal = "Deal";

namespace {

// With three steps the count ends at 3, and the next bar has nowhere further to run.
constexpr int32_t kMostPrompts = 2;  // the next bar runs one ahead up to the last step

// Accepts null, so callers can pass a handle's Get() without testing it.
void Show(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

}  // namespace

// The plain panel wins when both kinds are registered; the chat-message one is the fallback. Null
// when there is no canvas manager.
DialoguePanel* DialoguePanel::Registered() {
    UICanvasManager* canvases = UICanvasManager::Instance();
    if (!canvases) return nullptr;
    if (DialoguePanel* plain = canvases->GetCanvasOfType<DialoguePanel>()) return plain;
    return canvases->GetCanvasOfType<DialoguePanelIMessage>();
}

void DialoguePanel::Awake() {
    dialogueAnimator = GetComponent<Animator>();
    // The option set reports the end of its transition to this panel, so it needs the link before
    // the first pick.
    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) set->SetPanel(this);
}

void DialoguePanel::OnEnable() {
    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) set->Enable();
    ToggleContent(true);
}

void DialoguePanel::Update() {
    MoveBars(Time::deltaTime());
}

// Covers a fraction of the remaining distance each frame, so the bar slows as it nears the target.
// With a fraction of 0.1, a bar at 0 heading for 1 goes to 0.1, then 0.19. The clamp makes a long
// frame land on the target instead of overshooting it.
float DialoguePanel::StepToward(float value, float target, float deltaTime) {
    const float f = std::clamp(kBarSpeed * deltaTime, 0.0f, 1.0f);
    return value + (target - value) * f;
}

void DialoguePanel::MoveBars(float deltaTime) {
    if (UISlider* bar = progressBar.Get())
        bar->SetValue(StepToward(bar->value, progressBarTarget, deltaTime));
    if (UISlider* bar = nextProgressBar.Get())
        bar->SetValue(StepToward(bar->value, nextProgressBarTarget, deltaTime));
}

void DialoguePanel::ToggleContent(bool enable) {
    Show(dialogueOptionSet.Get(), enable);
    Show(progressBar.Get(), enable);
    Show(nextProgressBar.Get(), enable);
}

void DialoguePanel::LockAllOptions() {
    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) set->Disable();
}

void DialoguePanel::UnlockAllOptions() {
    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) set->Enable();
}

void DialoguePanel::ToggleAnimations(bool enabled) {
    if (Animator* a = dialogueAnimator.Get()) a->SetEnabled(enabled);
}

void DialoguePanel::ClearSpeech() {
    if (SpeechBubble* bubble = speechBubble.Get()) bubble->SetText("");
}

void DialoguePanel::OnSpeech(const std::string& message) {
    if (SpeechBubble* bubble = speechBubble.Get()) bubble->SetText(message);
}

// Sets targets only; MoveBars does the moving. A count of 0 gives 0 and 1, and 2 gives 2 and 3. At
// 3 the next bar keeps its earlier target.
void DialoguePanel::UpdateProgressBar() {
    const Client* client = Client::Current();
    const int32_t n = client ? client->NumCorrectPrompts : 0;
    progressBarTarget = static_cast<float>(n);
    if (n <= kMostPrompts) nextProgressBarTarget = static_cast<float>(n + 1);
}

void DialoguePanel::ResetDialogue() {
    // The count must be zeroed before UpdateProgressBar, which reads it to set the targets.
    if (Client* client = Client::Current()) client->NumCorrectPrompts = 0;
    UpdateProgressBar();
    // Lets SetEnd fire again for the new dialogue.
    endSet_ = false;
}

void DialoguePanel::PickDialogue(int32_t option) {
    DialogueManager* manager = DialogueManager::Instance();
    // Points into the manager's current step, which Advance replaces, so it must not be kept
    // beyond this call.
    const DialogueStep* step = manager ? manager->CurrentBranch() : nullptr;
    Client* client = Client::Current();
    if (!step || !client) {
        Log::Error("DialoguePanel: a pick with no dialogue step on screen");
        return;
    }
    // One step counts once: a second pick during the transition would otherwise raise the count
    // again.
    if (stepScored_) return;
    stepScored_ = true;

    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) {
        set->Disable();
        set->TransitionToNextSet();
    }
    Handle<DialogueOption> chosen;
    // A position outside the list is scored as wrong and leaves chosen empty.
    lastPromptCorrect = step->IsCorrectOption(option, chosen);
    lastDialogueOption = chosen;
    Audio::Play(lastPromptCorrect ? "dialogue_right" : "dialogue_wrong");
    // A wrong pick leaves the count and both bar targets alone.
    if (lastPromptCorrect) {
        ++client->NumCorrectPrompts;
        UpdateProgressBar();
    }
    // Finds the desire's position among the client's Traits, which is also its row on screen. It
    // stays -1 when the desire is not there, and CheckPerk ignores that.
    int32_t index = -1;
    for (size_t i = 0; i < client->Traits.size(); ++i) {
        if (client->Traits[i] == step->ClientOption) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    CheckPerk(index, lastPromptCorrect);

    std::vector<std::string> ids;
    // An empty handle still adds an entry, so each id keeps its button's position.
    for (const Handle<DialogueOption>& o : step->Options) ids.push_back(o ? o->assetId : "");
    const DialogueOption* desire = step->ClientOption.Get();
    // The trace counts steps from 0, whereas the analytics event below counts them from 1.
    Trace::Write("pick", {{"step", manager->CurrentStepIndex()},
                          {"option", option},
                          {"correct", lastPromptCorrect},
                          {"desire", desire ? desire->assetId : std::string()},
                          {"options", ids}});
    // The dashboard's right picks by step: "dialogue:step1:right" ... "dialogue:step3:wrong".
    AnalyticsEventManager::DesignEvent("dialogue:step" +
                                       std::to_string(manager->CurrentStepIndex() + 1) +
                                       (lastPromptCorrect ? ":right" : ":wrong"));

    manager->ShowResponse(option, lastPromptCorrect);
    // Runs last but still within the pick, so the colours show while the buttons are leaving.
    ColorOptions(option, step->CorrectOption());
}

void DialoguePanel::CheckPerk(int32_t index, bool correct) {
    if (index < 0 || static_cast<size_t>(index) >= perks.size()) return;
    if (CustomerDialoguePerk* row = perks[static_cast<size_t>(index)].Get())
        row->SetCorrectStatus(correct);
}

void DialoguePanel::ColorOptions(int32_t chosenOption, int32_t correctOption) {
    ColorManager* palette = ColorManager::Instance();
    DialogueOptionsSet* set = dialogueOptionSet.Get();
    if (!palette || !set) return;
    // A right pick colours one button. Otherwise the picked one turns negative and the right one
    // positive, so the player sees the answer: picking 0 when 2 was right colours both 0 and 2.
    // SetColor ignores a position outside 0 to 2.
    if (chosenOption == correctOption) {
        set->SetColor(chosenOption, palette->PositiveLight);
        return;
    }
    set->SetColor(chosenOption, palette->NegativeLight);
    set->SetColor(correctOption, palette->PositiveLight);
}

void DialoguePanel::ResetState() {
    if (DialogueOptionsSet* set = dialogueOptionSet.Get()) {
        set->ResetColors();
        set->Enable();
    }
}

void DialoguePanel::DisplayOptions() {
    // Clears the last step's colours and unlocks the buttons before the new contents go in.
    ResetState();
    DialogueManager* manager = DialogueManager::Instance();
    if (manager && manager->Advance()) {
        if (DialogueOptionsSet* set = dialogueOptionSet.Get())
            set->SetOptions(*manager->CurrentBranch());
        // Cleared only when a step was shown. After the last one it stays set, so a press on the
        // unlocked buttons scores nothing.
        stepScored_ = false;
        return;
    }
    SetEnd();
}

void DialoguePanel::SetEnd() {
    // DisplayOptions may run again after the last step; the closing trigger is still set only once
    // until ResetDialogue.
    if (endSet_) return;
    endSet_ = true;
    if (Animator* a = dialogueAnimator.Get()) a->SetTrigger(End);
}

void DialoguePanel::ColorPerks() {
    const Client* client = Client::Current();
    if (!client) return;
    // Stops at the shorter list, so a client with fewer traits leaves the later rows' wording
    // unchanged.
    for (size_t i = 0; i < perks.size() && i < client->Traits.size(); ++i)
        if (CustomerDialoguePerk* row = perks[i].Get())
            if (const DialogueOption* desire = client->Traits[i].Get()) row->SetTrait(*desire);
    // Every row is reset, including those that received no trait above.
    for (const Handle<CustomerDialoguePerk>& row : perks)
        if (CustomerDialoguePerk* r = row.Get()) r->ResetState();
}

void DialoguePanel::CelebrateDeal() {
    // Sets the trigger on the model's animator directly, so no line is spoken. The sound plays
    // even without a client or model.
    if (Client* client = Client::Current())
        if (DialogueActor* actor = client->ClientActor.Get())
            if (Animator* body = actor->anim.Get()) body->SetTrigger(Deal);
    Audio::Play("deal");
}

void DialoguePanel::OnExitAnimationCompleted() {
    if (Client* client = Client::Current())
        if (DialogueActor* actor = client->ClientActor.Get()) actor->Clear();
    if (GameManager* level = GameManager::Instance()) level->NextState();
}

}  // namespace openhouse
