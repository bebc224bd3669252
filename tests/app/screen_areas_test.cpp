// A whole level played by the bot on phone-shaped screens, upright with a notch and turned on its
// side: whenever the bot presses, nothing but the backdrops lies in the insets, and every button
// a player could press is at least 44 points on both sides.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/player_bot.h"
#include "flow/game_manager.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

constexpr float kMinTarget = 44;    // points: the smallest target a finger hits reliably
constexpr float kTolerance = 0.5f;  // pixels of rounding at the insets' edges
constexpr int64_t kMaxFrames = 60 * 300;

struct Screen {
    const char* name;
    Vec2 window;  // a headless run's points are its pixels
    SafeInsets insets;
};

bool Inside(const UIRectF& r, const UIRectF& safe) {
    return r.x >= safe.x - kTolerance && r.y >= safe.y - kTolerance &&
           r.x + r.w <= safe.x + safe.w + kTolerance && r.y + r.h <= safe.y + safe.h + kTolerance;
}

TEST(ScreenAreas, EveryScreenKeepsClearOfTheInsetsAndItsTargetsAreFingerSized) {
    // clang-format off
    const Screen screens[] = {
        {"upright phone with a notch", {390, 844}, {59, 0, 34, 0}},
        {"turned phone with a notch", {844, 390}, {0, 47, 21, 47}},
        {"turned phone", {844, 390}, {}},
        {"smaller turned phone", {800, 360}, {0, 0, 21, 0}},
    };
    // clang-format on
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        testing::EngineFixture f(/*withSaveDir=*/true, /*seed=*/7);
        f.options.windowPixels = screen.window;
        ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        f.engine->SetSafeInsets(screen.insets);
        const UIRectF safe{screen.insets.left, screen.insets.top,
                           screen.window.x - screen.insets.left - screen.insets.right,
                           screen.window.y - screen.insets.top - screen.insets.bottom};

        PlayerBot bot(7);
        f.engine->AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
        std::set<std::string> checkedIn;
        std::vector<UISystem::Shown> shown;
        std::vector<UISystem::Pressable> pressable;
        int64_t presses = 0;
        int faults = 0;
        // After the bot's own look at the screen: when it has just pressed, the screen was
        // settled enough for a player to press it too.
        f.engine->AddBeforeFrameHook([&](Engine& e) {
            if (bot.presses() == presses) return;
            presses = bot.presses();
            const GameManager* gm = GameManager::Instance();
            const std::string state = gm ? GameStateName(gm->CurrentState()) : "none";
            checkedIn.insert(state);
            UISystem::CollectShown(shown, e.windowPixels());
            for (const UISystem::Shown& s : shown) {
                if (s.backdrop || Inside(s.rect, safe) || faults > 10) continue;
                ++faults;
                ADD_FAILURE() << state << ": " << s.go->name << " at " << s.rect.x << ", "
                              << s.rect.y << " (" << s.rect.w << " x " << s.rect.h
                              << ") reaches into the insets";
            }
            UISystem::CollectPressable(pressable, e.windowPixels());
            for (const UISystem::Pressable& p : pressable)
                for (const UISystem::Shown& s : shown) {
                    if (s.go != p.button->gameObject()) continue;
                    if ((s.rect.w >= kMinTarget && s.rect.h >= kMinTarget) || faults++ > 10)
                        continue;
                    ADD_FAILURE() << state << ": the button " << s.go->name << " is " << s.rect.w
                                  << " x " << s.rect.h << " points";
                }
        });

        const int64_t levelsBefore = GameManager::LevelsCompletedThisRun();
        int64_t frames = 0;
        while (GameManager::LevelsCompletedThisRun() == levelsBefore && frames++ < kMaxFrames)
            StepHeadlessFrame(*f.engine);
        EXPECT_GT(GameManager::LevelsCompletedThisRun(), levelsBefore) << "the level never ended";
        for (const char* state :
             {"CustomerProfile", "HouseSelect", "Dialogue", "Design", "EndGame"})
            EXPECT_TRUE(checkedIn.count(state)) << "no press was checked in " << state;
    }
}

}  // namespace
}  // namespace openhouse
