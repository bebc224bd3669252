// The game's own bot on the headless loop: what it plays through the kept UI layout.
#include "app/player_bot.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/dialogue_screen_choice.h"
#include "flow/game_manager.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

class PlayerBotLevels : public ::testing::TestWithParam<DialogueScreen> {
protected:
    // The UI's checking goes with the test's engine; the screen override is the program's.
    void TearDown() override { DialogueScreenChoice::SetOverride(std::nullopt); }
};

// Every UI value the game changes while two seeded levels are played (with either dialogue
// screen: the chat's bubbles fit their text) reaches the kept layout through a setter, the
// animator or a stamp: with checking on, not one is found changed unstamped, and the bot
// (which keeps its list of buttons while the layout's revision stays) finishes both levels.
TEST_P(PlayerBotLevels, TwoSeededLevelsChangeNoUIValueUnstamped) {
    DialogueScreenChoice::SetOverride(GetParam());
    testing::EngineFixture f(false, 7);
    UISystem::SetChecking(true);
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    PlayerBot bot(7);
    f.engine->AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
    const int64_t before = GameManager::LevelsCompletedThisRun();
    for (int frame = 0; frame < 60 * 60 * 10 && GameManager::LevelsCompletedThisRun() < before + 2;
         ++frame)
        f.Frames(1);
    EXPECT_EQ(GameManager::LevelsCompletedThisRun(), before + 2);
    EXPECT_GT(bot.presses(), 20);
    for (const auto& line : f.logs)
        EXPECT_EQ(line.message.find("without TouchValues"), std::string::npos) << line.message;
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerBotLevels,
                         ::testing::Values(DialogueScreen::Panel, DialogueScreen::Chat),
                         [](const ::testing::TestParamInfo<DialogueScreen>& info) {
                             return std::string(info.param == DialogueScreen::Chat ? "Chat"
                                                                                   : "Panel");
                         });

}  // namespace
}  // namespace openhouse
