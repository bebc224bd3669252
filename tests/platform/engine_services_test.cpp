// The engine owns every service: each engine starts them afresh and takes them with it, and a
// service called with no engine, or a second engine beside a running one, stops the program.
#include "platform/engine/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/engine/debug_view.h"
#include "platform/headless/headless_loop.h"
#include "platform/scene/asset.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/app_focus.h"
#include "platform/services/input.h"
#include "platform/services/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// What one run leaves in each service, and whether a service still holds any of it.
struct Mark {
    const char* service;
    void (*leave)();
    bool (*left)();
};

const Mark kMarks[] = {
    {"Time", [] { Time::SetTimeScale(0); },
     [] { return Time::frameCount() != 0 || Time::timeScale() != 1; }},
    {"Input",
     [] {
         Input::InjectKey(Key::Escape, true);
         Input::BeginFrame();
     },
     [] { return Input::GetKey(Key::Escape); }},
    {"AppFocus", [] { AppFocus::SetAway(true); }, [] { return AppFocus::Departures() != 0; }},
    {"Settings", [] { Settings::SetInt("Level", 9); }, [] { return Settings::HasKey("Level"); }},
    {"AnalyticsClient", [] { AnalyticsClient::Initialize(); },
     [] { return AnalyticsClient::IsInitialized(); }},
    {"DebugView", [] { DebugView::SetOverlayOpen(true); }, [] { return DebugView::OverlayOpen(); }},
    {"Assets", [] { ASSERT_TRUE(Assets::Add("assets/mark", std::make_unique<Prefab>())); },
     [] { return Assets::FindAny("assets/mark") != nullptr; }},
    {"SceneManager", [] { SceneManager::CreateScene("Marked"); },
     [] { return SceneManager::GetSceneByName("Marked") != nullptr; }},
};

TEST(EngineServices, EveryEngineStartsItsServicesAfresh) {
    Log::SetQuiet(true);
    {
        Engine first{EngineOptions{}};
        for (const Mark& m : kMarks) m.leave();
        StepHeadlessFrame(first);  // the clock's frame count moves on
        for (const Mark& m : kMarks) EXPECT_TRUE(m.left()) << m.service << " took no mark";
    }
    Engine next{EngineOptions{}};
    for (const Mark& m : kMarks) EXPECT_FALSE(m.left()) << m.service << " kept the last run's";
}

// The save folder's lock is the store's: held while its engine runs, free once it has gone.
TEST(EngineServices, TheSaveFoldersLockGoesWithItsEngine) {
    testing::ScopedTempDir dir("lock");
    const std::string lock = dir.path() + "/settings.lock";
    auto takeable = [&] {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    };
    {
        Engine engine{EngineOptions{}};
        ASSERT_TRUE(Settings::Open(dir.path()));
        EXPECT_FALSE(takeable());
    }
    EXPECT_TRUE(takeable());
}

TEST(EngineServicesDeathTest, AServiceWithNoEngineStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Settings::GetInt("Level", 0), "Settings was used with no engine made");
    EXPECT_DEATH(Input::BeginFrame(), "Input was used with no engine made");
    EXPECT_DEATH(UISystem::LayoutCount(), "UISystem was used with no engine made");
}

TEST(EngineServicesDeathTest, ASecondEngineBesideARunningOneStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine first{EngineOptions{}};
            Engine second{EngineOptions{}};
        },
        "an engine was made while another one runs");
}

}  // namespace
}  // namespace openhouse
