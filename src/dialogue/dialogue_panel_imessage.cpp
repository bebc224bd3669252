// The chat-message dialogue screen: the conversation built by the speech hook.
#include "dialogue/dialogue_panel_imessage.h"

#include "customers/client.h"
#include "customers/customer_profile_panel.h"
#include "dialogue/chat_bubble.h"
#include "dialogue/dialogue_manager.h"
#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/type_builder.h"
#include "platform/scene/scene.h"

namespace openhouse {

// Turns speech calls into a chat by counting turns: dialogueStepOn is even while the customer is
// to name a desire and odd while the player's answer is due. DisplayOptions starts DelayOnSpeech,
// which feeds the desire to OnSpeech; the speech after a pick then adds the blue answer, starts
// the delayed gray reaction and raises customerMessageOn. The routines depend on each other: the
// next desire waits for the reaction's routine, and buttons locked in DisplayOptions are unlocked
// once the desire is said.
OPENHOUSE_REGISTER(DialoguePanelIMessage, DialoguePanel) {
    r.Field("blueDialogueOptionTemplate", &DialoguePanelIMessage::blueDialogueOptionTemplate)
        .Required();
    r.Field("grayDialogueOptionTemplate", &DialoguePanelIMessage::grayDialogueOptionTemplate)
        .Required();
    r.Field("dialogueLayoutGroup", &DialoguePanelIMessage::dialogueLayoutGroup).Required();
    r.Field("customerName", &DialoguePanelIMessage::customerName).Required();
    r.Field("verdictIcon", &DialoguePanelIMessage::verdictIcon);
}

namespace {

constexpr int32_t kExchanges = 3;  // one per desire

// The reactions draw from a generator of their own, apart from the customer's spoken line.
SystemRandom& ReactionRandom() {
    static SystemRandom random = SystemRandom::TimeSeeded();
    return random;
}

ChatBubble* BubbleOf(GameObject* go) {
    return go ? go->GetComponentInChildren<ChatBubble>(true) : nullptr;
}

}  // namespace

void DialoguePanelIMessage::Activate() {
    DialoguePanel::Activate();
    if (UILabel* name = customerName.Get()) name->SetText(CustomerProfilePanel::PlayerName);
}

void DialoguePanelIMessage::DisplayOptions() {
    DialoguePanel::DisplayOptions();
    // The new step's buttons wait until the customer has said what the step is about, so that
    // an answer never comes before its question.
    const DialogueManager* manager = DialogueManager::Instance();
    // The base call has just enabled the buttons, so the lock has to follow it. After the first
    // answer customerMessageOn is 1 and dialogueStepOn is 2; the manager's new step index 1 passes
    // the test and the buttons lock. After the third answer isDone prevents it.
    if (!isDone && manager && manager->CurrentStepIndex() >= customerMessageOn &&
        dialogueStepOn % 2 == 0) {
        LockAllOptions();
        buttonsWaitForDesire_ = true;
    }
    StartRoutine(DelayOnSpeech());
}

bool DialoguePanelIMessage::AnswerDue() const {
    const DialogueManager* manager = DialogueManager::Instance();
    // After the pick on step 1 one answer has been counted, so index and count are both 1.
    // OnSpeech then raises the count, which makes this false until the next step is picked.
    return manager && StepScored() && manager->CurrentStepIndex() == customerMessageOn;
}

void DialoguePanelIMessage::OnSpeech(const std::string& message) {
    if (isDone) return;
    const bool playersTurn = dialogueStepOn % 2 == 1;
    if (playersTurn ? !AnswerDue() : !speakingDesire_) {
        // Neither a desire nor a pick's answer: the customer's verdict on the house. It is
        // said, but it is not a step of the conversation and leaves the desire's icon alone.
        if (!message.empty()) AddCustomerBubble(message, verdictIcon);
        verdictSaid_ = true;
        return;
    }
    if (playersTurn) {
        if (ChatBubble* answer = BubbleOf(AddBubble(blueDialogueOptionTemplate)))
            if (const DialogueOption* chosen = lastDialogueOption.Get())
                answer->SetText(chosen->ConvincingDescription);
        const auto& lines =
            lastPromptCorrect ? DialogueOption::PositiveResponse : DialogueOption::NegativeResponse;
        const std::string& reaction =
            lines[static_cast<size_t>(ReactionRandom().Next(static_cast<int32_t>(lines.size())))];
        delayCustomerResponseRoutine = StartRoutine(DelayCustomerResponse(reaction, lastIconUsed));
        ++customerMessageOn;
        if (customerMessageOn >= kExchanges) {
            isDone = true;
            StartRoutine(DelayExit());
        }
    } else {
        const Client* client = Client::Current();
        const size_t index = static_cast<size_t>(customerMessageOn);
        const DialogueOption* desire =
            client && index < client->Traits.size() ? client->Traits[index].Get() : nullptr;
        SpawnCustomerResponse(message, desire ? desire->DialogueIconSprite : Icon::None);
    }
    ++dialogueStepOn;
}

void DialoguePanelIMessage::SpawnCustomerResponse(const std::string& message, Icon icon) {
    AddCustomerBubble(message, icon);
    lastIconUsed = icon;
}

void DialoguePanelIMessage::AddCustomerBubble(const std::string& message, Icon icon) {
    // The name heads a run of the customer's bubbles: one right after another needs none.
    const std::vector<ChatBubble*> before = Bubbles();
    const bool runGoesOn = !before.empty() && before.back()->nameText.Get();
    if (ChatBubble* bubble = BubbleOf(AddBubble(grayDialogueOptionTemplate))) {
        if (runGoesOn) bubble->HideName();
        bubble->SetIcon(icon);
        bubble->SetText(message);
    }
}

GameObject* DialoguePanelIMessage::AddBubble(const Handle<Prefab>& bubbleTemplate) {
    const Prefab* prefab = bubbleTemplate.Get();
    UIVerticalLayout* group = dialogueLayoutGroup.Get();
    if (!prefab || !group) {
        Log::Error("DialoguePanelIMessage: no bubble template or conversation to add a message to");
        return nullptr;
    }
    return Instantiate(*prefab, group->gameObject());
}

size_t DialoguePanelIMessage::BubbleCount() const {
    const UIVerticalLayout* group = dialogueLayoutGroup.Get();
    if (!group) return 0;
    size_t n = 0;
    // Counts the live children of the list, while Bubbles returns just those in which a ChatBubble
    // is found.
    for (const auto& child : group->gameObject()->children())
        if (child->IsAlive()) ++n;
    return n;
}

std::vector<ChatBubble*> DialoguePanelIMessage::Bubbles() const {
    std::vector<ChatBubble*> out;
    if (const UIVerticalLayout* group = dialogueLayoutGroup.Get())
        for (const auto& child : group->gameObject()->children())
            if (ChatBubble* b = child->IsAlive() ? BubbleOf(child.get()) : nullptr)
                out.push_back(b);
    return out;
}

Routine DialoguePanelIMessage::DelayOnSpeech() {
    if (dialogueStepOn == 0 && !verdictSaid_) {
        // The verdict on the house comes first; a level that sends none waits only a moment.
        float waited = 0;
        while (!verdictSaid_ && waited < kVerdictWait) {
            co_await NextFrame{};
            waited += Time::deltaTime();
        }
        if (verdictSaid_) co_await WaitForSeconds{kNextDesireDelay};
    }
    if (delayCustomerResponseRoutine != 0) {
        while (RoutineScheduler::Current() &&
               RoutineScheduler::Current()->IsRunning(delayCustomerResponseRoutine))
            co_await NextFrame{};
        co_await WaitForSeconds{kNextDesireDelay};
    }
    // Only on the customer's turn: a second hand-over of the same step says nothing twice.
    if (isDone || dialogueStepOn % 2 != 0) co_return;
    const Client* client = Client::Current();
    const size_t index = static_cast<size_t>(customerMessageOn);
    const DialogueOption* desire =
        client && index < client->Traits.size() ? client->Traits[index].Get() : nullptr;
    if (!desire) co_return;
    speakingDesire_ = true;
    OnSpeech(desire->CustomerDesireDescriptionLong);
    speakingDesire_ = false;
    if (buttonsWaitForDesire_) {
        buttonsWaitForDesire_ = false;
        UnlockAllOptions();
    }
}

Routine DialoguePanelIMessage::DelayCustomerResponse(std::string response, Icon icon) {
    co_await WaitForSeconds{kCustomerResponseDelay};
    SpawnCustomerResponse(response, icon);
}

Routine DialoguePanelIMessage::DelayExit() {
    co_await WaitForSeconds{kExitDelay};
    SetEnd();
}

}  // namespace openhouse
