// The loading bar on the real boot scene: its pace toward the manager's progress, the frame
// that does nothing, and the end of the boot once the bar is full and the level is there.
#include "startup/load_screen_control.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_loop.h"
#include "platform/scene/scene.h"
#include "startup_fixture.h"

namespace openhouse {
namespace {

class LoadScreenControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Boot());
        manager = SceneLoadManager::Instance();
        bar = SceneManager::FindFirstObjectOfType<LoadScreenControl>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->fillBarImage.Get(), nullptr);
    }
    testing::StartupFixture s;
    SceneLoadManager* manager = nullptr;
    LoadScreenControl* bar = nullptr;
};

TEST_F(LoadScreenControlTest, MovesTowardTheProgressByTwiceTheFrameTimeWithoutPassingIt) {
    struct Case {
        const char* name;
        float shown, target, expected;
    };
    const Case cases[] = {
        {"from empty at 60 fps", 0.0f, 0.804f, 2.0f * kHeadlessFrameSeconds},
        {"the last bit", 0.8f, 0.804f, 0.804f},
        {"down when the progress fell", 0.9f, 0.7f, 0.9f - 2.0f * kHeadlessFrameSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->currentDisplayProgress = c.shown;
        manager->currentTotalLoadProgress = c.target;
        bar->StepDisplay(kHeadlessFrameSeconds);
        EXPECT_FLOAT_EQ(bar->targetDisplayProgress, c.target);
        EXPECT_FLOAT_EQ(bar->currentDisplayProgress, c.expected);
        EXPECT_FLOAT_EQ(bar->fillBarImage->value, c.expected);
    }
}

TEST_F(LoadScreenControlTest, ABarAtItsTargetDoesNothingThatFrame) {
    for (float value : {0.5f, 1.0f, 1.02f}) {
        SCOPED_TRACE(value);
        bar->currentDisplayProgress = value;
        manager->currentTotalLoadProgress = value;
        bar->fillBarImage->SetValue(0.25f);  // what the bar showed: left as it was
        SceneLoadManager::environmentLoaded = true;
        bar->StepDisplay(kHeadlessFrameSeconds);
        EXPECT_FLOAT_EQ(bar->fillBarImage->value, 0.25f);
        EXPECT_TRUE(bar->IsAlive());
        EXPECT_FALSE(LoadScreenControl::GameLoaded);
    }
}

TEST_F(LoadScreenControlTest, AFullBarWaitsForTheEnvironmentThenEndsTheBoot) {
    Handle<LoadScreenControl> control = bar;
    // The timer term can fill the bar before the level is built (a slow phone).
    ASSERT_FALSE(SceneLoadManager::environmentLoaded);
    bar->currentDisplayProgress = 0.99f;
    manager->currentTotalLoadProgress = 1.02f;
    bar->StepDisplay(kHeadlessFrameSeconds);
    EXPECT_GE(bar->currentDisplayProgress, 1.0f);
    EXPECT_TRUE(control);
    EXPECT_FALSE(LoadScreenControl::GameLoaded);
    EXPECT_TRUE(LoadScreenControl::FistLoad);
    // The level arrives: the bar goes, then the boot scene.
    ASSERT_TRUE(s.FramesUntil([&] { return !control; }, 10));
    EXPECT_TRUE(SceneLoadManager::environmentLoaded);
    EXPECT_TRUE(LoadScreenControl::GameLoaded);
    EXPECT_FALSE(LoadScreenControl::FistLoad);
    ASSERT_TRUE(s.FramesUntil([] { return SceneManager::GetSceneByName("Boot") == nullptr; }, 3));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SampleScene");
}

TEST_F(LoadScreenControlTest, TheRealBootFillsTheBarInHalfASecondAtLeast) {
    Handle<LoadScreenControl> control = bar;
    int frames = 0;
    ASSERT_TRUE(s.FramesUntil([&] {
        ++frames;
        return !control;
    }));
    EXPECT_GE(frames, 30);  // 0 to 1 at two bar-widths a second, 60 frames a second
    EXPECT_LE(frames, 40);
}

}  // namespace
}  // namespace openhouse
