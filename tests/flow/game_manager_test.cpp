// The level controller on a small scene: advances, timings, pause, the level counter.
#include "flow/game_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "flow/scene_control.h"
#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"
#include "platform/services/input.h"
#include "platform/services/settings.h"
#include "presentation/camera_control.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

using testing::EngineFixture;

// A small scene of its own, so these tests do not depend on the game's real screens and their
// timings.
const char* const kFlowData = OPENHOUSE_SOURCE_DIR "/tests/flow/data";

// Records every broadcast; lives in the persistent scene so it outlives reloads.
class BroadcastRecorder final : public Component {
    OPENHOUSE_TYPE(BroadcastRecorder)
public:
    // States in the order they were broadcast. Tests clear it when they care only about what
    // follows.
    std::vector<GameState> seen;
    // Subscribes in Awake, which is in time for the first broadcast because SetUp adds the
    // recorder before it runs a frame.
    void Awake() override {
        GameManager::GameStateChangeEvent.AddListener(this, &BroadcastRecorder::On);
    }
    void On(GameState s) { seen.push_back(s); }
};
OPENHOUSE_REGISTER(BroadcastRecorder, Component) {}

class LevelFlow : public ::testing::Test {
protected:
    // The order matters: the recorder has to exist before the first frame, since that frame
    // already broadcasts Start.
    void SetUp() override {
        ASSERT_TRUE(f.BootData(kFlowData));
        GameObject* go = SceneManager::PersistentScene().CreateObject("recorder");
        recorder = go->AddComponent<BroadcastRecorder>();
        f.Frames(1);  // the controller starts and leaves Start
    }
    // Looked up anew on each call, because a reload replaces the controller and a kept pointer
    // would name the old one.
    GameManager* gm() { return GameManager::Instance(); }
    // The key goes down, one frame sees it, and then it is released, so a second call counts as a
    // new press.
    void PressEscape() {
        Input::InjectKey(Key::Escape, true);
        f.Frames(1);
        Input::InjectKey(Key::Escape, false);
    }
    // Reads the queue file afresh, one JSON record per line. If the file does not exist, the list
    // is empty.
    std::vector<std::string> AnalyticsLines() {
        std::ifstream in(f.saveDir + "/analytics-queue.jsonl");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // The save directory is needed for the analytics queue and for the level counter that outlives
    // a run.
    EngineFixture f{/*withSaveDir=*/true};
    BroadcastRecorder* recorder = nullptr;
};

TEST_F(LevelFlow, FirstAdvanceBroadcastsStartAndOpensTheOffice) {
    EXPECT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
    // A broadcast names the state that is being left, not the one entered: the controller is
    // already in CustomerProfile, but Start was sent.
    EXPECT_EQ(recorder->seen, std::vector<GameState>{GameState::Start});
    // The office view is cut to at the start of the level.
    EXPECT_TRUE(f.Logged("Transition Camera: Realtor"));
    EXPECT_TRUE(CameraControl::Instance()->GetCamera(CameraState::Realtor)->enabled());
    EXPECT_FALSE(CameraControl::Instance()->GetCamera(CameraState::InGame)->enabled());
}

TEST_F(LevelFlow, WalksAWholeLevelToTheReload) {
    gm()->NextState();
    EXPECT_EQ(gm()->CurrentState(), GameState::HouseSelect);

    // Without the plain dialogue screen the dialogue opens on the next frame, without a fade.
    gm()->NextState();
    EXPECT_EQ(gm()->CurrentState(), GameState::HouseSelect);
    f.Frames(1);
    EXPECT_EQ(gm()->CurrentState(), GameState::Dialogue);

    // Leaving the dialogue takes one second of game time.
    gm()->NextState();
    f.Seconds(0.95);
    EXPECT_EQ(gm()->CurrentState(), GameState::Dialogue);
    f.Seconds(0.1);
    EXPECT_EQ(gm()->CurrentState(), GameState::Design);

    gm()->NextState();
    EXPECT_EQ(gm()->CurrentState(), GameState::EndGame);
    GameObject* rewards = gm()->rewardsPanel.Get();
    ASSERT_NE(rewards, nullptr);
    EXPECT_TRUE(rewards->activeSelf());

    GameManager* first = gm();
    gm()->NextState();
    EXPECT_FALSE(rewards->activeSelf());
    f.Seconds(1.9);
    EXPECT_EQ(GameManager::GlobalLevel(), 0);
    EXPECT_EQ(GameManager::Instance(), first);
    f.Seconds(0.2);
    EXPECT_EQ(GameManager::GlobalLevel(), 1);
    // The reloaded scene has a new controller that has started the next level.
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_NE(GameManager::Instance(), first);
    EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::CustomerProfile);

    EXPECT_EQ(recorder->seen,
              (std::vector<GameState>{GameState::Start, GameState::CustomerProfile,
                                      GameState::HouseSelect, GameState::Dialogue,
                                      GameState::Design, GameState::EndGame, GameState::Start}));
    // Start, the customer's reaction to the house (a design event), complete, the next start.
    auto lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("\"progression\":\"00000\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"status\":\"start\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"kind\":\"design\",\"id\":\"ending:"), std::string::npos);
    EXPECT_NE(lines[2].find("\"progression\":\"00000\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"status\":\"complete\""), std::string::npos);
    EXPECT_NE(lines[3].find("\"progression\":\"00001\""), std::string::npos);
}

TEST_F(LevelFlow, EscapePausesAndResumesAndFreezesDelays) {
    gm()->NextState();
    gm()->NextState();
    f.Frames(1);
    ASSERT_EQ(gm()->CurrentState(), GameState::Dialogue);
    gm()->NextState();  // the design step is due in one second

    PressEscape();
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Three paused seconds are far more than the one second left, so a delay that ran on in real
    // time would have changed the state here.
    f.Seconds(3);
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);

    PressEscape();
    // Resuming goes back to the state before the pause, not to the step that is pending. That step
    // then still needs its full second.
    EXPECT_EQ(gm()->CurrentState(), GameState::Dialogue);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    f.Seconds(1.05);
    EXPECT_EQ(gm()->CurrentState(), GameState::Design);
}

TEST_F(LevelFlow, AdvanceWhilePausedOnlyBroadcastsPaused) {
    PressEscape();
    // Clears what SetUp and the pause left behind, so the list holds just what NextState() sends.
    recorder->seen.clear();
    gm()->NextState();
    EXPECT_EQ(recorder->seen, std::vector<GameState>{GameState::Paused});
    EXPECT_EQ(gm()->CurrentState(), GameState::Paused);
    PressEscape();
    EXPECT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
}

TEST_F(LevelFlow, SecondPauseIsIgnored) {
    gm()->Pause();
    // If the second call stored the current state again, previousState would become Paused and
    // Unpause() could never leave the pause.
    gm()->Pause();
    EXPECT_EQ(gm()->previousState, GameState::CustomerProfile);
    gm()->Unpause();
    EXPECT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
}

// A second press before the delayed continuation has run must not skip or repeat a step.
TEST_F(LevelFlow, RepeatedAdvanceDuringAPendingContinuationIsIgnored) {
    gm()->NextState();  // HouseSelect
    gm()->NextState();  // continuation pending
    gm()->NextState();
    f.Frames(1);
    EXPECT_EQ(gm()->CurrentState(), GameState::Dialogue);

    gm()->NextState();
    gm()->NextState();
    f.Seconds(1.1);
    EXPECT_EQ(gm()->CurrentState(), GameState::Design);

    gm()->NextState();  // EndGame
    recorder->seen.clear();
    gm()->NextState();
    gm()->NextState();
    EXPECT_EQ(recorder->seen, std::vector<GameState>{GameState::EndGame});
    f.Seconds(2.5);
    EXPECT_EQ(GameManager::GlobalLevel(), 1);
    EXPECT_EQ(AnalyticsLines().size(), 4u);  // start, the ending, one complete, next start
}

TEST_F(LevelFlow, LevelCounterIsKeptBetweenRuns) {
    GameManager::SetGlobalLevel(41);
    // The first engine has to be gone before the second boots. The counter can then reach the new
    // run through the shared save directory alone.
    f.engine.reset();  // one engine per process: the first run ends here
    EngineFixture second;
    second.options.saveDir = f.saveDir;
    ASSERT_TRUE(second.BootData(kFlowData));
    EXPECT_EQ(GameManager::GlobalLevel(), 41);
}

TEST_F(LevelFlow, LevelCounterStopsAtItsLargestValueAndTheRunStillCountsTheLevel) {
    struct Case {
        int32_t stored, after;
    };
    // Adding 1 to 2147483647 would overflow a 32-bit int, which C++ leaves undefined, so the
    // counter stays there. A negative value is counted up like any other: -5 becomes -4.
    const Case cases[] = {{2147483646, 2147483647}, {2147483647, 2147483647}, {-5, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GameManager::SetGlobalLevel(c.stored);
        // The count for this run is a separate 64-bit number, so it grows by one even where the
        // stored level cannot.
        const int64_t completed = GameManager::LevelsCompletedThisRun();
        // Called directly to skip the two-second wait. The controller is fetched again on each
        // pass because the previous pass replaced it.
        gm()->ReloadScene();
        f.Frames(2);
        EXPECT_EQ(GameManager::GlobalLevel(), c.after);
        EXPECT_EQ(GameManager::LevelsCompletedThisRun(), completed + 1);
    }
}

TEST_F(LevelFlow, SecondControllerRemovesItself) {
    GameManager* first = gm();
    GameObject* dup = f.CodeScene().CreateObject("duplicate");
    dup->AddComponent<GameManager>();
    EXPECT_TRUE(f.Logged("Tried to create a second instance of this singleton!"));
    // The duplicate takes its whole object with it, not just the component, so nothing else should
    // be placed on an object that may hold a second controller.
    EXPECT_FALSE(dup->IsAlive());
    EXPECT_EQ(gm(), first);
}

TEST_F(LevelFlow, SceneControlRecordsTheSectionOfTheStateLeft) {
    SceneControl* sc = SceneControl::Instance();
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->CurrentDetails, nullptr);  // Start has no section
    gm()->NextState();                       // leaves CustomerProfile: no section either
    EXPECT_EQ(sc->CurrentDetails, nullptr);
    // The details follow the state that was left, so they name HouseSelect while the dialogue is
    // still pending.
    gm()->NextState();  // leaves HouseSelect
    ASSERT_NE(sc->CurrentDetails, nullptr);
    EXPECT_EQ(sc->CurrentDetails->associatedGameState, GameState::HouseSelect);
    EXPECT_EQ(sc->CurrentDetails->scene.Get()->id, "street");
}

}  // namespace
}  // namespace openhouse
