// The customer's speech: the bubble's timings, the letter-by-letter reveal and the reaction
// component with and without a dialogue screen to speak on.
#include <gtest/gtest.h>

#include "dialogue/dialogue_actor.h"
#include "dialogue/fade_in_text.h"
#include "dialogue/speech_bubble.h"
#include "dialogue_fixture.h"
#include "platform/core/game_time.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"

namespace openhouse {
namespace {

// A bubble built in code on the game's own "Active" animation.
class Bubble : public ::testing::Test {
protected:
    // The data has to be booted before the animation controller is looked up by name. The label
    // and the animator are then wired by hand, before any test calls SetText().
    void SetUp() override {
        ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        GameObject* go = f.CodeScene().CreateObject("bubble");
        auto* anim = go->AddComponent<Animator>();
        anim->controller = Assets::Find<AnimatorController>("animations/ui/speech_bubble");
        GameObject* text = f.CodeScene().CreateObject("text", go);
        label = text->AddComponent<UILabel>();
        bubble = go->AddComponent<SpeechBubble>();
        bubble->textbox = label;
        bubble->chatBoxAnimator = anim;
    }
    testing::EngineFixture f{/*withSaveDir=*/false};
    SpeechBubble* bubble = nullptr;
    UILabel* label = nullptr;
};

TEST_F(Bubble, ALineStaysTwoSecondsOfGameTime) {
    bubble->SetText("Love It!");
    EXPECT_TRUE(bubble->Shown());
    EXPECT_EQ(label->text, "Love It!");
    f.Seconds(1.9);
    EXPECT_TRUE(bubble->Shown());
    // With the scale at 0 these three seconds add nothing to the bubble's clock. Game time reaches
    // 1.9 s before the pause and 2.05 s after it, so the hide falls in the last short wait.
    Time::SetTimeScale(0);  // paused: the two seconds stand still
    f.Seconds(3);
    EXPECT_TRUE(bubble->Shown());
    Time::SetTimeScale(1);
    f.Seconds(0.15);
    EXPECT_FALSE(bubble->Shown());
    EXPECT_EQ(label->text, "Love It!") << "hiding keeps the last line";
}

TEST_F(Bubble, AnEmptyLineHidesAtOnceAndThePendingHideStillRuns) {
    bubble->SetText("Meh...");
    f.Seconds(0.5);
    bubble->SetText("");
    EXPECT_FALSE(bubble->Shown());
    EXPECT_EQ(label->text, "");
    // The empty line hid the bubble but did not cancel the hide due from "Meh...". Shown again at
    // 0.5 s, the bubble is still up at 1.9 s and gone at 2.1 s, so Show() after a recent line does
    // not keep it open.
    bubble->Show();
    f.Seconds(1.4);
    EXPECT_TRUE(bubble->Shown());
    f.Seconds(0.2);  // two seconds after the line
    EXPECT_FALSE(bubble->Shown());
}

TEST_F(Bubble, ASecondLineRestartsTheTwoSeconds) {
    bubble->SetText("Not That!");
    f.Seconds(1);
    // The new line has to replace the pending hide of the first. If that one stayed, the bubble
    // would close at 2 s; instead it is up at 2.9 s and gone at 3.05 s, counted from the first
    // line.
    bubble->SetText("Hate That!");
    EXPECT_EQ(label->text, "Hate That!");
    f.Seconds(1.9);  // 2.9 s after the first line
    EXPECT_TRUE(bubble->Shown());
    f.Seconds(0.15);
    EXPECT_FALSE(bubble->Shown());
}

class Reveal : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* go = f.CodeScene().CreateObject("line");
        label = go->AddComponent<UILabel>();
        fade = go->AddComponent<FadeInText>();
        fade->text = label;
        // At this setting the eight characters of "Awesome!" are partly out after 0.2 s and all
        // out by 0.7 s.
        fade->wordRevealSpeed = 0.05f;
    }
    testing::EngineFixture f;
    UILabel* label = nullptr;
    FadeInText* fade = nullptr;
};

TEST_F(Reveal, ShowsOneMoreCharacterPerStepUntilAllAreShown) {
    label->SetText("Awesome!");
    fade->Reveal();
    // Reveal() sets the count to zero at once, before any frame, so the full text does not flash
    // up first.
    EXPECT_EQ(label->maxVisibleCharacters, 0);
    EXPECT_FALSE(fade->ShowingAllText());
    f.Seconds(0.2);
    // The bounds are loose because the exact count depends on how the steps fall on frames.
    EXPECT_GT(label->maxVisibleCharacters, 2);
    EXPECT_LT(label->maxVisibleCharacters, 8);
    f.Seconds(0.5);
    EXPECT_TRUE(fade->ShowingAllText());
    fade->Hide();
    EXPECT_FALSE(fade->ShowingAllText());
}

TEST_F(Reveal, RunsOnInRealTimeWhilePaused) {
    label->SetText("Perfect!");
    // The scale is set to 0 before the reveal starts, so not one step of it can lean on game time.
    Time::SetTimeScale(0);
    fade->Reveal();
    f.Seconds(0.6);
    EXPECT_TRUE(fade->ShowingAllText());
    Time::SetTimeScale(1);
}

TEST_F(Reveal, AnEmptyLabelIsShownAtOnce) {
    label->SetText("");
    fade->Reveal();
    EXPECT_EQ(label->maxVisibleCharacters, 0);
    EXPECT_TRUE(fade->ShowingAllText());
    // Spread over a fixed time there is nothing to divide it by: done at once, no wait.
    label->SetMaxVisibleCharacters(-1);
    // The count was just set to -1, so the 0 below must have been written by the routine. It ends
    // inside StartRoutine() without waiting once, which is why no frame is needed before the
    // checks.
    const uint64_t id = fade->StartRoutine(fade->RevealTextFixedTime(2.0f));
    EXPECT_FALSE(RoutineScheduler::Current()->IsRunning(id));
    EXPECT_EQ(label->maxVisibleCharacters, 0);
}

TEST_F(Reveal, AFixedTimeSpreadsTheWholeText) {
    label->SetText("Meh...");
    // Six characters over 0.6 s is 0.1 s for each: about half are out at 0.3 s, and all at 0.65 s.
    fade->StartRoutine(fade->RevealTextFixedTime(0.6f));
    f.Seconds(0.3);
    EXPECT_FALSE(fade->ShowingAllText());
    f.Seconds(0.35);
    EXPECT_TRUE(fade->ShowingAllText());
}

TEST_F(Reveal, HidingByWordTurnsALabelWithWordsTransparent) {
    label->SetText("Hate That!");
    fade->HideTextByWord();
    EXPECT_EQ(label->color.a, 0);
    label->SetText("   ");
    // The first half left the label transparent; the alpha is put back so that a change by the
    // second call would show.
    label->color.a = 1;
    fade->HideTextByWord();
    EXPECT_EQ(label->color.a, 1) << "no word, nothing to hide";
}

TEST(CustomerReaction, SpeaksOnTheDialogueScreenAndPlaysTheMood) {
    testing::DialogueInGame game;
    ASSERT_TRUE(game.Open());
    DialogueActor* actor = game.client()->ClientActor.Get();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->anim.Get(), nullptr);
    SpeechBubble* bubble = game.panel()->speechBubble.Get();

    actor->Respond("Awesome!", true);
    EXPECT_EQ(bubble->textbox->text, "Awesome!");
    EXPECT_TRUE(bubble->Shown());
    // The trigger is read before a frame runs; the two frames after it let the animator act on it
    // and enter the state.
    EXPECT_TRUE(actor->anim->IsTriggerSet(DialogueActor::Happy));
    game.f.Frames(2);
    EXPECT_TRUE(actor->anim->IsInState("Happy"));

    actor->Respond("", false);  // an empty line: the bubble goes, the mood still plays
    EXPECT_FALSE(bubble->Shown());
    game.f.Frames(2);
    EXPECT_TRUE(actor->anim->IsInState("Angry"));
    // Nothing is sent to the animator here, so the way back to idle comes from the animation
    // itself.
    game.f.Seconds(2);
    EXPECT_TRUE(actor->anim->IsInState("Idle")) << "reactions return to idle";
}

TEST(CustomerReaction, WithoutADialogueScreenReportsTheLineAndStillPlaysTheMood) {
    testing::DialogueInGame game;
    ASSERT_TRUE(game.Boot());
    DialogueActor* actor = game.client()->ClientActor.Get();
    ASSERT_NE(actor, nullptr);
    // Without the canvas manager the actor finds no panel to speak on. A missing screen must not
    // stop the reaction: the line goes to the log and the mood is still triggered.
    Destroy(UICanvasManager::Instance());
    ASSERT_EQ(UICanvasManager::Instance(), nullptr);
    actor->Respond("Love It!", true);
    EXPECT_TRUE(game.f.Logged("DialogueActor: no dialogue panel to say \"Love It!\" on"));
    EXPECT_TRUE(actor->anim->IsTriggerSet(DialogueActor::Happy));
    actor->Clear();
    EXPECT_TRUE(game.f.Logged("DialogueActor: no dialogue panel to clear the speech of"));
}

}  // namespace
}  // namespace openhouse
