// The pause for a player who leaves the game and the pause of Escape, over the game's own
// scene: the level stands still, leaving holds every sound, and the "Paused" card waits for
// the resume button or Escape.
#include "flow/leave_pause.h"

#include <gtest/gtest.h>

#include "flow/game_manager.h"
#include "houses/house_select.h"
#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"
#include "platform/services/app_focus.h"
#include "platform/services/audio.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Counts half-seconds of game time in a routine.
class HalfSecondTicker final : public Component {
    OPENHOUSE_TYPE(HalfSecondTicker)
public:
    int ticks = 0;
    void Start() override { StartRoutine(Tick()); }
    // The wait counts game time, so at a time scale of 0 the count stands still. At normal speed
    // three seconds would add about six ticks, which gives an unchanged count after f.Seconds(3)
    // its meaning.
    Routine Tick() {
        while (true) {
            co_await WaitForSeconds{0.5f};
            ++ticks;
        }
    }
};
OPENHOUSE_REGISTER(HalfSecondTicker, Component) {}

class LeavingTheGame : public ::testing::Test {
protected:
    // The scene name has to be set before BootData. The two frames after the ticker is added let
    // its routine start and the controller move on from Start to CustomerProfile, where these
    // tests begin.
    void SetUp() override {
        f.options.firstScene = "SampleScene";
        ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        ticker = f.CodeScene().CreateObject("ticker")->AddComponent<HalfSecondTicker>();
        f.Frames(2);
        ASSERT_TRUE(gm());
        ASSERT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
        pause = SceneManager::FindFirstObjectOfType<LeavePause>();
        ASSERT_TRUE(pause);
    }
    GameManager* gm() { return GameManager::Instance(); }
    bool OverlayShown() { return pause->overlay.Get()->activeInHierarchy(); }
    void Leave() {
        AppFocus::SetAway(true);
        f.Frames(1);
    }
    void Return() {
        AppFocus::SetAway(false);
        f.Frames(1);
    }
    // Where a player would press the resume button, in window pixels.
    Vec2 ResumeButton() {
        std::vector<UISystem::Pressable> pressable;
        // The list holds only what can be pressed at the current window size, so finding the
        // button also shows that the card is up and the button reachable.
        UISystem::CollectPressable(pressable, f.engine->windowPixels());
        for (auto& p : pressable)
            if (p.button->gameObject()->name == "resumeButton") return p.center;
        ADD_FAILURE() << "the resume button cannot be pressed";
        return {};
    }
    // The key is down for one frame; the release is injected after it and waits for the next frame
    // the test runs.
    void Escape() {
        Input::InjectKey(Key::Escape, true), f.Frames(1), Input::InjectKey(Key::Escape, false);
    }
    // Expects the level running where it was, and so it stays.
    void ExpectRunning() {
        // Thirty frames give an unwanted second toggle time to show: a level that resumed and then
        // paused again fails below.
        f.Frames(30);
        EXPECT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(OverlayShown());
        EXPECT_FALSE(pause->PausedByLeaving());
        EXPECT_FALSE(Audio::Held());
    }

    testing::EngineFixture f{/*withSaveDir=*/true};
    HalfSecondTicker* ticker = nullptr;
    LeavePause* pause = nullptr;
};

TEST_F(LeavingTheGame, PausesTheLevelHoldsTheSoundAndTheResumeButtonCarriesOn) {
    const int ticksBefore = ticker->ticks;
    Leave();
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(Audio::Held());
    EXPECT_FALSE(OverlayShown()) << "nobody is there to see it yet";
    f.Seconds(3);
    EXPECT_EQ(ticker->ticks, ticksBefore) << "routines stand still while away";

    Return();
    EXPECT_TRUE(OverlayShown());
    f.Seconds(3);
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused) << "back, but not thrown into the level";
    EXPECT_EQ(ticker->ticks, ticksBefore);

    const Vec2 at = ResumeButton();
    // The count before the press is also the index of the first sound after it, so ASSERT_GT must
    // come before Played()[played] is read.
    const size_t played = Audio::Played().size();
    Input::InjectPointer(at, true);
    f.Frames(1);
    Input::InjectPointer(at, false);
    f.Frames(1);
    ASSERT_GT(Audio::Played().size(), played);
    EXPECT_EQ(Audio::Played()[played], "button_press") << "the resume press sounds";
    ExpectRunning();
    EXPECT_GT(ticker->ticks, ticksBefore) << "time goes on again";
}

// If one key press were taken as a toggle twice, the level would resume and pause again at once,
// and ExpectRunning would find Paused.
TEST_F(LeavingTheGame, EscapeWhilePausedByLeavingResumesOnce) {
    Leave();
    Return();
    ASSERT_TRUE(OverlayShown());
    Escape();
    ExpectRunning();
    // And Escape pauses again, under the same card.
    Escape();
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    EXPECT_TRUE(OverlayShown());
}

// Escape shows the card a returning player sees, and its resume button carries on.
TEST_F(LeavingTheGame, EscapeShowsThePausedCardWhoseResumeButtonCarriesOn) {
    const int ticksBefore = ticker->ticks;
    Escape();
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    EXPECT_TRUE(OverlayShown());
    EXPECT_FALSE(Audio::Held()) << "only leaving holds the sound";
    f.Seconds(2);
    EXPECT_EQ(ticker->ticks, ticksBefore);
    const Vec2 at = ResumeButton();
    Input::InjectPointer(at, true);
    f.Frames(1);
    Input::InjectPointer(at, false);
    f.Frames(1);
    ExpectRunning();
    EXPECT_GT(ticker->ticks, ticksBefore);
}

TEST_F(LeavingTheGame, ResumeButtonAndEscapeInOneFrameResumeOnce) {
    Leave();
    Return();
    const Vec2 at = ResumeButton();
    Input::InjectPointer(at, true);
    f.Frames(1);
    // The release that completes the click and the Escape press arrive in the same frame, two
    // requests to resume at once. The second must not be taken as a new pause.
    Input::InjectPointer(at, false);
    Input::InjectKey(Key::Escape, true);
    f.Frames(1);
    Input::InjectKey(Key::Escape, false);
    ExpectRunning();
}

// The level is already paused when the player leaves, so leaving must not record Paused as the
// state to return to. ExpectRunning shows this by finding CustomerProfile after the Escape.
TEST_F(LeavingTheGame, LeavingWhileEscapePausedComesBackToTheOverlay) {
    Escape();
    ASSERT_EQ(gm()->CurrentState(), GameState::Paused);
    Leave();
    Return();
    EXPECT_TRUE(OverlayShown());
    Escape();
    ExpectRunning();
}

// No frame runs between the two calls, so code that looked at the away flag once a frame would
// miss the departure. It has to be remembered until the next frame, and the card then shows at
// once because the player is already back.
TEST_F(LeavingTheGame, LeavingAndComingBackBetweenTwoFramesStillPauses) {
    AppFocus::SetAway(true);
    AppFocus::SetAway(false);
    f.Frames(1);
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    EXPECT_TRUE(OverlayShown());
}

// The overlay blocks presses; a swipe across it must not browse the houses behind it either.
TEST_F(LeavingTheGame, ASwipeOverTheOverlayLeavesTheHouseInFocus) {
    gm()->NextState();
    f.Seconds(2);
    ASSERT_EQ(gm()->CurrentState(), GameState::HouseSelect);
    HouseSelect* select = SceneManager::FindFirstObjectOfType<HouseSelect>();
    ASSERT_TRUE(select);
    const int32_t focus = select->currentFocus;
    Leave();
    Return();
    ASSERT_TRUE(OverlayShown());
    // A drag of 360 pixels to the left at one height, with press, move and release in separate
    // frames. The two frames after the release leave time for a change of focus to happen.
    Input::InjectPointer({450, 300}, true);
    f.Frames(1);
    Input::InjectPointerMove({90, 300});
    f.Frames(1);
    Input::InjectPointer({90, 300}, false);
    f.Frames(2);
    EXPECT_EQ(select->currentFocus, focus);
}

}  // namespace
}  // namespace openhouse
