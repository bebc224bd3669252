// The dialogue screen: the bars, scoring a pick, the button colours, the hand-over to the
// next step and the end of the dialogue.
#include "dialogue/dialogue_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogue_fixture.h"
#include "platform/core/game_time.h"
#include "platform/services/audio.h"
#include "presentation/color_manager.h"

namespace openhouse {
namespace {

// Each step covers min(1, 8 × frameSeconds) of the gap. From 2 to 0 in 0.0625 s the factor is 0.5,
// which gives 1. At 0.125 s the factor is exactly 1. At 0.5 s it would be 4 and carry a bar from 0
// to 12 instead of 3, so the cap matters on long frames.
TEST(DialogueBars, CoverEightTimesTheFrameTimeOfTheGapAtMostAllOfIt) {
    struct Case {
        float value, target, frameSeconds, expected;
    };
    const Case cases[] = {
        {0, 1, 1.0f / 60, 8.0f / 60},  // a 60 Hz frame
        {1, 2, 1.0f / 30, 1 + 8.0f / 30},
        {2, 0, 0.0625f, 1},  // half of the way down
        {0, 3, 0.125f, 3},   // the factor reaches 1: straight onto the target
        {0, 3, 0.5f, 3},     // and never past it
        {1.5f, 3, 0, 1.5f},  // no game time, no motion
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DialoguePanel::StepToward(c.value, c.target, c.frameSeconds), c.expected)
            << c.value << " -> " << c.target << " in " << c.frameSeconds << " s";
}

// GoogleTest builds a new fixture object for each test, so every test boots its own game with the
// default seed 7 and no score carries over. A failed assertion in SetUp skips the test body, so
// the tests use the panel and the palette without checking them again.
class DialoguePick : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Open());
        palette = ColorManager::Instance();
        ASSERT_NE(palette, nullptr);
    }
    Color ButtonColor(int32_t i) { return game.options()->Option(i)->backgroundImage->color; }
    // Reads the mark from the row's animator parameter: -1 before an answer, 0 after a wrong pick,
    // 1 after a right one.
    int32_t RowStatus(size_t row) {
        return game.panel()->perks[row]->anim->GetInteger(CustomerDialoguePerk::QuestionStatus);
    }
    // Has to outlast the buttons' exit, because the step index moves on at that hand-over and not
    // at the pick itself.
    void WaitForNextStep() { game.f.Seconds(1.7); }

    testing::DialogueInGame game;
    ColorManager* palette = nullptr;
};

TEST_F(DialoguePick, TheFirstStepWaitsWithWhiteButtonsAndUnmarkedRows) {
    const DialogueStep* step = game.step();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ButtonColor(i), Color::White());
        EXPECT_TRUE(game.options()->Button(i)->interactable);
        // Button i holds Options[i] of the step, so the index given to PickDialogue is also the
        // index that CorrectOption returns.
        EXPECT_EQ(game.options()->Option(i)->Option(), step->Options[i].Get());
        EXPECT_EQ(game.options()->Option(i)->optionText->text,
                  step->Options[i]->ConvincingDescription);
    }
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(RowStatus(row), -1) << "neither mark before an answer";
        EXPECT_EQ(game.panel()->perks[row]->text->text,
                  game.client()->Traits[row]->CustomerDesireDescription);
    }
    EXPECT_EQ(game.panel()->progressBarTarget, 0);
    // The second bar's target runs one ahead of the count of right picks, up to the three steps
    // there are.
    EXPECT_EQ(game.panel()->nextProgressBarTarget, 1);
}

TEST_F(DialoguePick, ARightPickColoursOnlyTheChosenButton) {
    const int32_t right = game.step()->CorrectOption();
    game.panel()->PickDialogue(right);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ButtonColor(i), i == right ? palette->PositiveLight : Color::White()) << i;
        EXPECT_FALSE(game.options()->Button(i)->interactable);
    }
    EXPECT_EQ(RowStatus(0), 1);
    EXPECT_EQ(game.client()->NumCorrectPrompts, 1);
    EXPECT_EQ(game.panel()->progressBarTarget, 1);
    EXPECT_EQ(game.panel()->nextProgressBarTarget, 2);
    EXPECT_TRUE(game.panel()->lastPromptCorrect);
    // Compared before any frame runs: the pick leaves the first step current, so step() still
    // gives the one just answered.
    EXPECT_EQ(game.panel()->lastDialogueOption.Get(), game.step()->ClientOption.Get());
}

TEST_F(DialoguePick, AWrongPickShowsTheChosenNegativeAndTheRightOnePositive) {
    const int32_t right = game.step()->CorrectOption();
    // The modulo keeps the index in 0 to 2 and different from the right one: 0 gives 1, and 2
    // wraps round to 0.
    const int32_t wrong = (right + 1) % 3;
    game.panel()->PickDialogue(wrong);
    for (int32_t i = 0; i < 3; ++i) {
        const Color want = i == right   ? palette->PositiveLight
                           : i == wrong ? palette->NegativeLight
                                        : Color::White();
        EXPECT_EQ(ButtonColor(i), want) << i;
    }
    EXPECT_EQ(RowStatus(0), 0);
    EXPECT_EQ(game.client()->NumCorrectPrompts, 0);
    EXPECT_EQ(game.panel()->progressBarTarget, 0);
    EXPECT_EQ(game.panel()->nextProgressBarTarget, 1);
    // The colours stay while the buttons leave, and the next step comes in white.
    game.f.Seconds(0.5);
    EXPECT_EQ(ButtonColor(wrong), palette->NegativeLight);
    WaitForNextStep();
    EXPECT_EQ(game.manager()->CurrentStepIndex(), 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ButtonColor(i), Color::White());
}

TEST_F(DialoguePick, BarsStandStillWhilePausedAndMoveAgainAfter) {
    game.panel()->PickDialogue(game.step()->CorrectOption());
    UISlider* bar = game.panel()->progressBar.Get();
    // Frames still run during the pause but carry no game time, so the bar's step is zero although
    // its target is already 1.
    game.level()->Pause();
    game.f.Frames(30);
    EXPECT_EQ(bar->value, 0);
    game.level()->Unpause();
    game.f.Seconds(1);
    // The approach is exponential, so the bar gets close without landing exactly. At 60 frames a
    // second each frame leaves 52/60 of the gap, about 0.0002 of it after one second, hence the
    // tolerance.
    EXPECT_NEAR(bar->value, 1, 1e-3);
    EXPECT_NEAR(game.panel()->nextProgressBar->value, 2, 1e-3);
}

TEST_F(DialoguePick, SetColorOutsideTheThreeButtonsChangesNothing) {
    for (int32_t index : {-1, 3, 7}) game.options()->SetColor(index, palette->Negative);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ButtonColor(i), Color::White());
}

TEST_F(DialoguePick, WithNoStepLeftTheButtonsAreResetBeforeTheEnd) {
    // Advance returns false once no step is left. Stepping through the manager directly uses up
    // the steps without any pick.
    while (game.manager()->Advance()) {
    }
    // The buttons are coloured and disabled by hand first. Otherwise they would already be white
    // and enabled, and the checks would pass without a reset.
    game.options()->SetColor(0, palette->NegativeLight);
    game.options()->Disable();
    game.panel()->DisplayOptions();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ButtonColor(i), Color::White());
        EXPECT_TRUE(game.options()->Button(i)->interactable);
    }
    // Checked with no frame in between, while the trigger is still waiting for the animator.
    EXPECT_TRUE(game.panel()->dialogueAnimator->IsTriggerSet(DialoguePanel::End));
}

// The dialogue's closing has its moment: a "Deal!" card, the customer's handshake, a sound.
TEST_F(DialoguePick, AfterTheThirdPickTheCustomerShakesOnTheDeal) {
    for (int step = 0; step < 3; ++step) {
        // Button 0 is picked whether or not it is right, since the closing depends on three
        // answers and not on the score.
        game.panel()->PickDialogue(0);
        WaitForNextStep();
    }
    const GameObject* card = nullptr;
    for (const auto& child : game.panel()->gameObject()->children())
        if (child->id == "dealCard" || child->name == "dealCard") card = child.get();
    ASSERT_NE(card, nullptr);
    Animator* body = game.client()->ClientActor->anim.Get();
    ASSERT_NE(body, nullptr);
    bool cardShown = false, shook = false, sounded = false;
    // The flags gather over the frames because the card, the pose and the sound need not last
    // until the end. The handshake counts only in a frame that also shows the card. A much longer
    // loop would run into the change to Design and break the state check below.
    for (int frame = 0; frame < 150; ++frame) {
        game.f.Frames(1);
        cardShown = cardShown || card->activeInHierarchy();
        shook = shook || (body->IsInState("Handshake") && card->activeInHierarchy());
        const auto& played = Audio::Played();
        sounded = sounded || std::find(played.begin(), played.end(), "deal") != played.end();
    }
    EXPECT_TRUE(cardShown);
    EXPECT_TRUE(shook) << "the handshake comes with the card";
    EXPECT_TRUE(sounded);
    EXPECT_EQ(game.level()->CurrentState(), GameState::Dialogue) << "still the dialogue's moment";
}

TEST_F(DialoguePick, ThreeRightPicksFillBothBarsAndTheLevelGoesOnToDesign) {
    for (int step = 0; step < 3; ++step) {
        // Stops at once if the wait was too short, as a pick made before the hand-over would spoil
        // the counts checked later.
        ASSERT_EQ(game.manager()->CurrentStepIndex(), step);
        game.panel()->PickDialogue(game.step()->CorrectOption());
        WaitForNextStep();
    }
    EXPECT_EQ(game.client()->NumCorrectPrompts, 3);
    EXPECT_EQ(game.panel()->progressBarTarget, 3);
    // With three right picks the leading bar stops at 3 as well, not at 4.
    EXPECT_EQ(game.panel()->nextProgressBarTarget, 3);
    for (size_t row = 0; row < 3; ++row) EXPECT_EQ(RowStatus(row), 1);
    // A press while the screen closes scores nothing, not even on the right button.
    game.panel()->PickDialogue(game.step()->CorrectOption());
    EXPECT_EQ(game.client()->NumCorrectPrompts, 3);

    // With the wait after the last pick this is 3.8 s after it, still in the dialogue. The next
    // wait makes it 4.9 s, past the fade.
    game.f.Seconds(2.1);  // the closing animation, with the deal's moment, ends and asks to go on
    EXPECT_EQ(game.level()->CurrentState(), GameState::Dialogue);
    game.f.Seconds(1.1);  // the fade, then the designer
    EXPECT_EQ(game.level()->CurrentState(), GameState::Design);
    EXPECT_FALSE(game.panel()->gameObject()->activeSelf());
}

}  // namespace
}  // namespace openhouse
