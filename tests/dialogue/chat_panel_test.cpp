// The chat-message dialogue screen in the game's own scene: the conversation the speech hook
// builds, the customer's verdict beside it, the end of the dialogue, and which screen a level
// keeps.
#include "dialogue/dialogue_panel_imessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "customers/customer_profile_panel.h"
#include "dialogue/dialogue_screen_choice.h"
#include "dialogue_fixture.h"
#include "platform/scene/render_frame.h"
#include "platform/scene/scene.h"

namespace openhouse {
namespace {

bool OneOf(const std::array<std::string, 3>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The game's scene with the chat screen chosen for the run, in the dialogue, after the
// customer's verdict on the house (half a second after the dialogue opened) and the first
// desire (0.75 s after the verdict).
class ChatDialogue : public ::testing::Test {
protected:
    void SetUp() override {
        DialogueScreenChoice::SetOverride(DialogueScreen::Chat);
        ASSERT_TRUE(game.Open());
        chat = UICanvasManager::Instance()->GetCanvasOfType<DialoguePanelIMessage>();
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(DialoguePanel::Registered(), chat);
        game.f.Seconds(1.3);
    }
    void TearDown() override { DialogueScreenChoice::SetOverride(std::nullopt); }

    struct Said {
        bool customer;  // a gray bubble: it has the name label
        Icon icon;
        std::string text;
    };
    std::vector<Said> Conversation() const {
        std::vector<Said> out;
        for (ChatBubble* b : chat->Bubbles()) {
            const UIImage* icon = b->iconImage.Get();
            out.push_back(
                {b->nameText.Get() != nullptr, icon ? icon->icon : Icon::None, b->chatText->text});
        }
        return out;
    }
    Icon DesireIcon(size_t desire) const {
        return game.client()->Traits[desire]->DialogueIconSprite;
    }
    std::string Long(size_t desire) const {
        return game.client()->Traits[desire]->CustomerDesireDescriptionLong;
    }
    int32_t Right() const { return game.step()->CorrectOption(); }
    int32_t Wrong() const { return (game.step()->CorrectOption() + 1) % 3; }
    // From a pick: the reaction after 1 s, the next buttons after 1.12 s and the next desire
    // 0.75 s after those.
    void WaitForNextDesire() { game.f.Seconds(2.0); }
    void PickAllThree() {
        for (int i = 0; i < 3; ++i) {
            chat->PickDialogue(Right());
            if (i < 2) WaitForNextDesire();
        }
    }
    Animator* PanelAnimator() const { return chat->dialogueAnimator.Get(); }
    DialogueOptionsSet* Options() const { return chat->dialogueOptionSet.Get(); }
    void ExpectEndOnce(bool slowButtons);

    testing::DialogueInGame game;
    DialoguePanelIMessage* chat = nullptr;
};

TEST_F(ChatDialogue, EveryCustomerBubbleOfAnExchangeCarriesTheIconOfItsDesire) {
    for (size_t exchange = 0; exchange < 2; ++exchange) {
        SCOPED_TRACE(::testing::Message() << "exchange " << exchange);
        std::vector<Said> said = Conversation();
        const size_t before = said.size();
        // The desire, in the customer's words, the latest message (the verdict before it).
        const Said& desire = said[before - 1];
        ASSERT_TRUE(desire.customer);
        EXPECT_EQ(desire.icon, DesireIcon(exchange));
        EXPECT_EQ(desire.text, Long(exchange));

        chat->PickDialogue(Wrong());
        game.f.Seconds(0.95);
        ASSERT_EQ(Conversation().size(), before + 1) << "the answer at once, no reaction yet";
        game.f.Seconds(0.1);
        said = Conversation();
        ASSERT_EQ(said.size(), before + 2);
        EXPECT_TRUE(said.back().customer);
        EXPECT_EQ(said.back().icon, DesireIcon(exchange))
            << "the reaction, a second after the answer";
        game.f.Seconds(0.95);
    }
}

TEST_F(ChatDialogue, AnAnswerSaysTheChosenOptionAndKeepsItsTemplatesIcon) {
    GameObject* sample = Instantiate(*chat->blueDialogueOptionTemplate.Get());
    const Icon templateIcon = sample->GetComponent<ChatBubble>()->iconImage->icon;
    Destroy(sample);
    const DialogueOption* chosen = game.step()->Options[2].Get();
    chat->PickDialogue(2);
    const Said answer = Conversation().back();
    EXPECT_FALSE(answer.customer);
    EXPECT_EQ(answer.text, chosen->ConvincingDescription);
    EXPECT_EQ(answer.icon, templateIcon);
}

TEST_F(ChatDialogue, TheReactionsWordingFollowsOnlyWhetherThePickWasRight) {
    const bool picks[] = {true, false, true};
    for (bool right : picks) {
        SCOPED_TRACE(right ? "right" : "wrong");
        chat->PickDialogue(right ? Right() : Wrong());
        game.f.Seconds(1.05);
        const std::string reaction = Conversation().back().text;
        EXPECT_TRUE(OneOf(
            right ? DialogueOption::PositiveResponse : DialogueOption::NegativeResponse, reaction))
            << reaction;
        game.f.Seconds(0.95);
    }
}

TEST_F(ChatDialogue, TheVerdictIsABubbleWithAHouseThatDoesNotShiftTheExchanges) {
    std::vector<Said> said = Conversation();
    ASSERT_EQ(said.size(), 2u);
    // The verdict opens the conversation; the first desire follows it.
    EXPECT_TRUE(said[0].customer);
    EXPECT_EQ(said[0].icon, DialoguePanelIMessage::kHouseIcon);
    EXPECT_TRUE(said[0].text == "Perfect!" || said[0].text == "Not That!") << said[0].text;
    EXPECT_EQ(said[1].icon, DesireIcon(0));
    EXPECT_EQ(said[1].text, Long(0));
    EXPECT_EQ(chat->dialogueStepOn, 1) << "the verdict is not a step of the conversation";
    EXPECT_EQ(chat->customerMessageOn, 0);

    // The exchange after it runs as if it had not been said.
    const DialogueOption* chosen = game.step()->Options[static_cast<size_t>(Right())].Get();
    chat->PickDialogue(Right());
    WaitForNextDesire();
    said = Conversation();
    ASSERT_EQ(said.size(), 5u);
    EXPECT_FALSE(said[2].customer);
    EXPECT_EQ(said[2].text, chosen->ConvincingDescription);
    EXPECT_EQ(said[3].icon, DesireIcon(0)) << "not the house's icon";
    EXPECT_TRUE(OneOf(DialogueOption::PositiveResponse, said[3].text));
    EXPECT_EQ(said[4].icon, DesireIcon(1));
    EXPECT_EQ(said[4].text, Long(1));
}

TEST_F(ChatDialogue, TheCustomersNameHeadsEachRunOfTheirBubbles) {
    chat->PickDialogue(Right());
    WaitForNextDesire();
    // verdict, desire | answer | reaction, desire
    std::vector<bool> named;
    for (ChatBubble* b : chat->Bubbles())
        named.push_back(b->nameText.Get() && b->nameText->gameObject()->activeInHierarchy());
    EXPECT_EQ(named, (std::vector<bool>{true, false, false, true, false}));
    // A bubble without its name gives the name's line back: around the same text it takes
    // that much less room (measured once the newest has popped in).
    game.f.Seconds(0.3);
    UISystem::Layout({540, 960});
    auto room = [](ChatBubble* b) {
        return b->GetComponent<UIRect>()->worldRect.h -
               b->chatText->GetComponent<UIRect>()->worldRect.h;
    };
    const std::vector<ChatBubble*> bubbles = chat->Bubbles();
    EXPECT_GT(bubbles[1]->nameLine, 0.0f);
    EXPECT_NEAR(room(bubbles[0]) - room(bubbles[1]), bubbles[1]->nameLine, 1.0f);
    EXPECT_NEAR(room(bubbles[3]) - room(bubbles[4]), bubbles[4]->nameLine, 1.0f);
}

// As the conversation fades out at the end, a bubble scrolled up under the header stays
// hidden there: every bubble's text is drawn only inside the conversation, below the header.
TEST_F(ChatDialogue, ScrolledBubblesStayUnderTheHeaderWhileTheConversationFades) {
    PickAllThree();
    const UIRect* list = chat->dialogueLayoutGroup->GetComponent<UIRect>();
    const UIRect* name = chat->customerName->GetComponent<UIRect>();
    int drawn = 0, hiddenAbove = 0;
    float faded = 1;
    for (int frame = 0; frame < 240; ++frame) {
        game.f.Frames(1);
        RenderFrame shown;
        game.f.engine->BuildRenderFrame(shown, {540, 960});
        const float top = list->worldRect.y;
        ASSERT_GT(top, name->worldRect.y + name->worldRect.h) << "the list starts below the name";
        for (ChatBubble* b : chat->Bubbles()) {
            const UILabel* text = b->chatText.Get();
            if (text->GetComponent<UIRect>()->worldRect.y < top) ++hiddenAbove;
            for (const UIDrawCmd& c : shown.ui.cmds) {
                if (c.text != &text->text) continue;
                ++drawn;
                faded = std::min(faded, c.color.a);
                EXPECT_TRUE(c.clipped && c.clip.y >= top - 0.5f) << text->text;
            }
        }
    }
    EXPECT_GT(hiddenAbove, 0) << "the conversation has scrolled some bubbles up";
    EXPECT_GT(drawn, 0);
    EXPECT_LT(faded, 0.5f) << "and the frames looked at include the fade";
}

TEST_F(ChatDialogue, TheNextStepsButtonsWaitUntilTheCustomerHasSaidWhatItIsAbout) {
    chat->PickDialogue(Right());
    game.f.Seconds(1.5);  // the new buttons are in, the desire not yet
    ASSERT_EQ(game.manager()->CurrentStepIndex(), 1);
    for (int32_t b = 0; b < 3; ++b) EXPECT_FALSE(Options()->Button(b)->interactable) << b;
    game.f.Seconds(0.5);
    EXPECT_EQ(Conversation().back().text, Long(1));
    for (int32_t b = 0; b < 3; ++b) EXPECT_TRUE(Options()->Button(b)->interactable) << b;
}

TEST_F(ChatDialogue, TheFourthHandOverAddsNoBubbleAndLateSpeechIsIgnored) {
    PickAllThree();
    EXPECT_TRUE(chat->isDone);
    // desire, verdict, then answer, reaction and desire twice, and the third answer.
    ASSERT_EQ(chat->BubbleCount(), 9u);
    chat->OnSpeech("One more thing...");
    game.client()->ClientActor->Respond("Hate That!", false);
    EXPECT_EQ(chat->BubbleCount(), 9u);
    game.f.Seconds(1.05);
    EXPECT_EQ(chat->BubbleCount(), 10u) << "the third reaction still follows";
    // The buttons hand over at 1.12 s: no step is left, so no desire comes 0.75 s later.
    game.f.Seconds(1.2);
    EXPECT_EQ(chat->BubbleCount(), 10u);
    EXPECT_EQ(chat->dialogueStepOn, 6);
    chat->ClearSpeech();
    EXPECT_EQ(chat->BubbleCount(), 10u) << "clearing the speech keeps the conversation";
}

// The last pick's "End": from the plain hand-over when the buttons leave first (1.12 s), from
// the chat's own three seconds when they are slower; never twice.
void ChatDialogue::ExpectEndOnce(bool slowButtons) {
    Animator* panelAnim = PanelAnimator();
    for (int i = 0; i < 2; ++i) {
        chat->PickDialogue(Right());
        WaitForNextDesire();
    }
    if (slowButtons) Options()->anim->SetEnabled(false);
    chat->PickDialogue(Right());
    game.f.Seconds(1.3);
    EXPECT_EQ(panelAnim->IsInState("Exit"), !slowButtons);
    game.f.Seconds(1.6);  // 2.9 s after the pick
    EXPECT_EQ(panelAnim->IsInState("Exit"), !slowButtons);
    game.f.Seconds(0.15);
    EXPECT_TRUE(panelAnim->IsInState("Exit")) << "three seconds after the last pick at most";
    if (slowButtons) chat->DisplayOptions();  // the slow buttons leave at last
    EXPECT_FALSE(panelAnim->IsTriggerSet(DialoguePanel::End)) << "no second \"End\" waits";
}

TEST_F(ChatDialogue, EndComesOnceWhenTheButtonsLeaveFirst) {
    ExpectEndOnce(/*slowButtons=*/false);
}

TEST_F(ChatDialogue, EndComesThreeSecondsAfterTheLastPickWhenTheButtonsAreSlower) {
    ExpectEndOnce(/*slowButtons=*/true);
}

TEST_F(ChatDialogue, TheCustomersBubbleHasTheNameBeforeItsFirstFrameAndTheAgentsNone) {
    GameObject* gray = Instantiate(*chat->grayDialogueOptionTemplate.Get());
    GameObject* blue = Instantiate(*chat->blueDialogueOptionTemplate.Get());
    ASSERT_FALSE(CustomerProfilePanel::PlayerName.empty());
    EXPECT_EQ(gray->GetComponent<ChatBubble>()->nameText->text, CustomerProfilePanel::PlayerName);
    EXPECT_EQ(blue->GetComponent<ChatBubble>()->nameText.Get(), nullptr);
    for (UILabel* label : blue->GetComponentsInChildren<UILabel>(true))
        EXPECT_NE(label->text, CustomerProfilePanel::PlayerName);
    EXPECT_EQ(chat->customerName->text, CustomerProfilePanel::PlayerName);
    Destroy(gray);
    Destroy(blue);
}

TEST(DialogueScreenChoice, TheLevelKeepsOneScreenTheCommandLineMayChooseIt) {
    struct Case {
        const char* name;
        std::optional<DialogueScreen> override;
        bool chat;
    };
    const Case cases[] = {
        {"as authored", std::nullopt, false},
        {"--dialogue chat", DialogueScreen::Chat, true},
        {"--dialogue panel", DialogueScreen::Panel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogueScreenChoice::SetOverride(c.override);
        testing::DialogueInGame game;
        ASSERT_TRUE(game.Boot());
        DialoguePanel* screen = DialoguePanel::Registered();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(&screen->Type(),
                  c.chat ? &DialoguePanelIMessage::StaticType() : &DialoguePanel::StaticType());
        // The other one is gone from the scene, not merely hidden.
        int screens = 0;
        for (const Handle<UICanvasElement>& canvas : UICanvasManager::Instance()->AllCanvases())
            if (canvas.Get() && canvas->IsA(DialoguePanel::StaticType())) ++screens;
        EXPECT_EQ(screens, 1);
        EXPECT_EQ(SceneManager::FindFirstObjectOfType<DialoguePanelIMessage>(true) != nullptr,
                  c.chat);
        DialogueScreenChoice::SetOverride(std::nullopt);
    }
}

}  // namespace
}  // namespace openhouse
