// The dialogue screen as a chat conversation: the customer's messages in gray bubbles with the
// icon of the desire under discussion and the customer's name, the agent's answers in blue
// ones, stacked in a list that keeps its newest message in view.
//
//   "dialogueScreen": "Chat"      // on the level's DialogueScreenChoice, or --dialogue chat
//   StartDialogue();              // the first desire appears as a gray bubble at once
//   panel->PickDialogue(1);       // a blue answer now, the customer's reaction a second later
//
// A DialoguePanel in every other respect (buttons, desire rows, bars, scoring, the closing
// animation). The speech hook builds the conversation: a desire each time a step is shown,
// the agent's answer and the customer's reaction at each pick. Speech that is neither (the
// customer's verdict on the house when the dialogue opens) becomes a gray bubble with a house
// icon that is not a step of the conversation; the first desire waits for it (a moment at
// most), so the verdict opens the conversation instead of seeming to answer the desire. The
// buttons of a new step wait until the customer has said what the step is about. The
// customer's name heads each run of their bubbles, not every bubble. All waits count game
// time. Bubbles live until the scene is reloaded; ClearSpeech keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/chat_bubble.h"
#include "dialogue/dialogue_panel.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"

namespace openhouse {

class DialoguePanelIMessage final : public DialoguePanel {
    OPENHOUSE_TYPE(DialoguePanelIMessage)
public:
    static constexpr float kCustomerResponseDelay = 1.0f;  // seconds from answer to reaction
    static constexpr float kNextDesireDelay = 0.75f;       // seconds after the reaction
    static constexpr float kExitDelay = 3.0f;              // seconds from the last answer to "End"
    // Seconds the first desire waits for the customer's verdict on the house.
    static constexpr float kVerdictWait = 1.0f;
    static constexpr Icon kHouseIcon = Icon::Home;

    Handle<Prefab> blueDialogueOptionTemplate;  // the agent's answers
    Handle<Prefab> grayDialogueOptionTemplate;  // the customer's messages
    Handle<UIVerticalLayout> dialogueLayoutGroup;
    Handle<UILabel> customerName;
    Icon verdictIcon = kHouseIcon;  // authored: the icon of the customer's verdict bubble

    // Run time.
    uint64_t delayCustomerResponseRoutine = 0;  // 0: none started yet
    Icon lastIconUsed = Icon::None;
    bool isDone = false;
    int32_t dialogueStepOn = 0;     // speech calls turned into conversation steps
    int32_t customerMessageOn = 0;  // answers given: the index of the desire under discussion

    void Activate() override;
    void ClearSpeech() override {}
    void OnSpeech(const std::string& message) override;
    void DisplayOptions() override;

    void SpawnCustomerResponse(const std::string& message, Icon icon);
    Routine DelayOnSpeech();
    Routine DelayCustomerResponse(std::string response, Icon icon);
    Routine DelayExit();

    // The conversation's bubbles, oldest first.
    size_t BubbleCount() const;
    std::vector<ChatBubble*> Bubbles() const;

private:
    GameObject* AddBubble(const Handle<Prefab>& bubbleTemplate);
    void AddCustomerBubble(const std::string& message, Icon icon);
    // True while a pick's response is what the speech hook expects next.
    bool AnswerDue() const;
    bool speakingDesire_ = false;        // the speech hook is being given the next desire
    bool verdictSaid_ = false;           // the customer's verdict on the house is in
    bool buttonsWaitForDesire_ = false;  // the step's buttons are locked until it is said
};

}  // namespace openhouse
