// The cuts of a level on the game's own scene: each change of place happens under full black,
// which never lasts long enough to read as a stall, and the sound switches go dark with it.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/game_manager.h"
#include "houses/house_select.h"
#include "platform/scene/render_frame.h"
#include "platform/services/audio.h"
#include "presentation/transition_screen.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

constexpr uint32_t kSoundOn = 0xF028, kSoundOff = 0xF026, kMusic = 0xF001;

class LevelCuts : public ::testing::Test {
protected:
    void SetUp() override {
        f.options.firstScene = "SampleScene";
        ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        Frames(2);
        ASSERT_EQ(gm()->CurrentState(), GameState::CustomerProfile);
        changes.clear();
    }
    GameManager* gm() { return GameManager::Instance(); }
    static float Cover() {
        const TransitionScreen* t = SceneManager::FindFirstObjectOfType<TransitionScreen>();
        const UIImage* image = t ? t->background.Get() : nullptr;
        return image ? image->color.a : 0.0f;
    }
    // Steps frames, noting the longest stretch of full black and the cover at each change
    // of state (a new scene's controller counts as a change too).
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            f.Frames(1);
            const GameManager* level = gm();
            const GameState state = level ? level->CurrentState() : GameState::Start;
            if (level != lastLevel || state != lastState)
                changes.push_back({state, lastCover, Cover()});
            lastLevel = level, lastState = state, lastCover = Cover();
            black = Cover() >= 1.0f ? black + 1 : 0;
            longestBlack = std::max(longestBlack, black);
        }
    }
    void Until(GameState state, int limit = 600) {
        for (int i = 0; i < limit && !(gm() && gm()->CurrentState() == state); ++i) Frames(1);
        ASSERT_EQ(gm()->CurrentState(), state);
    }
    struct Change {
        GameState to;
        float coverBefore, cover;  // in the frame before the change and in its own
    };

    testing::EngineFixture f{/*withSaveDir=*/true};
    std::vector<Change> changes;
    const GameManager* lastLevel = nullptr;
    GameState lastState = GameState::Start;
    float lastCover = 0;
    int black = 0, longestBlack = 0;  // frames of 1/60 s
};

TEST_F(LevelCuts, EveryChangeOfPlaceHappensUnderABriefBlack) {
    gm()->NextState();
    Frames(60);
    ASSERT_EQ(gm()->CurrentState(), GameState::HouseSelect);
    SceneManager::FindFirstObjectOfType<HouseSelect>()->Select();
    Until(GameState::Dialogue);
    Frames(120);
    gm()->NextState();  // as the dialogue's closing animation does
    Until(GameState::Design);
    Frames(120);
    gm()->NextState();
    ASSERT_EQ(gm()->CurrentState(), GameState::EndGame);
    Frames(60);
    const GameManager* ending = gm();
    gm()->NextState();
    for (int i = 0; i < 300 && gm() == ending; ++i) Frames(1);
    ASSERT_NE(gm(), ending) << "the next level's scene";
    Frames(120);

    std::vector<GameState> cutTo;
    for (const Change& c : changes) {
        if (c.to != GameState::Dialogue && c.to != GameState::Design &&
            c.to != GameState::CustomerProfile)
            continue;
        cutTo.push_back(c.to);
        if (c.to == GameState::CustomerProfile) {
            // The next level's scene: the old one went away black, the new one starts black
            // and takes its first step of the fade in at once.
            EXPECT_GE(c.coverBefore, 1.0f);
            EXPECT_GT(c.cover, 0.9f);
        } else {
            EXPECT_GE(c.cover, 1.0f) << "the change to " << GameStateName(c.to) << " is seen";
        }
    }
    EXPECT_EQ(cutTo, (std::vector<GameState>{GameState::Dialogue, GameState::Design,
                                             GameState::CustomerProfile}));
    EXPECT_GT(longestBlack, 0);
    EXPECT_LT(longestBlack, 36) << "full black for " << longestBlack / 60.0 << " s";
    // Each cut of a transition sounds as the new place is uncovered.
    const auto& played = Audio::Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "camera_whoosh"), 2);
}

TEST_F(LevelCuts, TheSoundSwitchesDrawUnderTheFade) {
    gm()->NextState();
    Frames(60);
    SceneManager::FindFirstObjectOfType<HouseSelect>()->Select();
    while (Cover() < 1.0f) Frames(1);
    RenderFrame frame;
    f.engine->BuildRenderFrame(frame, {540, 960});
    const auto& cmds = frame.ui.cmds;
    auto cover = std::find_if(cmds.begin(), cmds.end(), [&](const UIDrawCmd& c) {
        return c.kind == UIDrawCmd::Kind::Rect && c.color.a >= 1.0f && c.color.r == 0 &&
               c.rect.w >= frame.ui.canvasSize.x;
    });
    ASSERT_NE(cover, cmds.end()) << "the fade covers the window";
    int switches = 0;
    for (auto it = cmds.begin(); it != cmds.end(); ++it) {
        if (it->kind != UIDrawCmd::Kind::Icon) continue;
        if (it->iconCodepoint != kSoundOn && it->iconCodepoint != kSoundOff &&
            it->iconCodepoint != kMusic)
            continue;
        ++switches;
        EXPECT_LT(it, cover) << "a switch drawn over the black";
    }
    EXPECT_EQ(switches, 2);
}

}  // namespace
}  // namespace openhouse
