// The boot manager on the real game's data: the combined progress, the environment load and
// its completion, a second manager, a second LoadEnvironment and RestartLevel.
#include "startup/scene_load_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/type_builder.h"
#include "platform/scene/scene.h"
#include "platform/services/social_sdk.h"
#include "startup/sdk_integration.h"
#include "startup_fixture.h"

namespace openhouse {
namespace {

class SceneLoadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Boot());
        manager = SceneLoadManager::Instance();
        ASSERT_NE(manager, nullptr);
    }
    int LoadedCount(const std::string& name) const {
        int n = 0;
        for (auto& scene : SceneManager::LoadedScenes()) n += scene->name() == name;
        return n;
    }
    int SdkObjects() const {
        int n = 0;
        for (auto& r : SceneManager::PersistentScene().roots())
            n += r->IsAlive() && r->GetComponent<SDKIntegration>() != nullptr;
        for (auto& scene : SceneManager::LoadedScenes())
            for (auto& r : scene->roots())
                n += r->IsAlive() && r->GetComponent<SDKIntegration>() != nullptr;
        return n;
    }
    testing::StartupFixture s;
    SceneLoadManager* manager = nullptr;
};

TEST_F(SceneLoadManagerTest, ProgressIsTheTimerTermAndTheLoadsOverFourPlusOneEach) {
    struct Case {
        const char* name;
        float elapsedBefore;  // seconds already counted by the timer
        float frameSeconds;
        float opProgress;
        float expected;
    };
    const Case cases[] = {
        {"first frame, nothing read yet", 0.0f, 0.02f, 0.0f, 0.804f},
        {"0.6 s in, half read: past 1 and kept", 0.58f, 0.02f, 0.5f, 1.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncOperation op;
        op.progress = c.opProgress;
        op.allowSceneActivation = false;
        manager->currentLoadList = {&op};
        manager->currentTotalLoadProgress = 0;
        manager->firebaseTimerDelay = -c.elapsedBefore;
        manager->StepProgress(c.frameSeconds);
        EXPECT_NEAR(manager->currentTotalLoadProgress, c.expected, 1e-5f);
        // The timer term alone passes 0.9: the load may activate on the first frame.
        EXPECT_TRUE(op.allowSceneActivation);
        // Reached 1: no longer computed, whatever the load does now.
        const float kept = manager->currentTotalLoadProgress;
        op.progress = 1.0f;
        manager->StepProgress(c.frameSeconds);
        if (kept >= 1.0f) {
            EXPECT_EQ(manager->currentTotalLoadProgress, kept);
        } else {
            EXPECT_GT(manager->currentTotalLoadProgress, kept);
        }
        manager->currentLoadList.clear();
    }
}

TEST_F(SceneLoadManagerTest, BootLoadsTheEnvironmentMakesItActiveAndUnloadsItself) {
    EXPECT_FALSE(SceneLoadManager::environmentLoaded);
    ASSERT_EQ(manager->currentLoadList.size(), 1u);
    EXPECT_EQ(manager->currentEnvironmentScene, "SampleScene");
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SampleScene");
    EXPECT_EQ(s.f.CountLogged("Environment Loaded!"), 1);
    EXPECT_TRUE(SceneLoadManager::HasExisted);
    // The bar fills, then the boot scene (and the manager with it) goes.
    ASSERT_TRUE(s.FramesUntil([] { return SceneManager::GetSceneByName("Boot") == nullptr; }));
    EXPECT_TRUE(LoadScreenControl::GameLoaded);
    EXPECT_FALSE(LoadScreenControl::FistLoad);
    EXPECT_EQ(SceneLoadManager::Instance(), nullptr);
    EXPECT_EQ(LoadedCount("SampleScene"), 1);
    EXPECT_EQ(SdkObjects(), 1);  // kept across the loads
}

TEST_F(SceneLoadManagerTest, ASecondManagerReportsItselfAndLoadsNothing) {
    GameObject* go = SceneManager::GetSceneByName("Boot")->CreateObject("Second");
    Handle<GameObject> second = go;
    go->AddComponent<SceneLoadManager>();
    EXPECT_TRUE(s.f.Logged("Tried to create a second instance of this singleton!"));
    EXPECT_FALSE(second);
    EXPECT_EQ(SceneLoadManager::Instance(), manager);
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    s.f.Frames(5);
    EXPECT_EQ(LoadedCount("SampleScene"), 1);
    EXPECT_EQ(SdkObjects(), 1);  // HasExisted: no second set of templates either
}

TEST_F(SceneLoadManagerTest, ASecondLoadEnvironmentAfterTheBarIsFullReplacesTheScene) {
    ASSERT_TRUE(s.FramesUntil([&] { return SceneLoadManager::environmentLoaded; }));
    s.f.Frames(1);
    ASSERT_GE(manager->currentTotalLoadProgress, 1.0f);
    const float full = manager->currentTotalLoadProgress;
    // Unpaced, the worker may be done before the old scene has gone: the new one waits.
    for (bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "unpaced");
        SceneManager::SetPacedLoads(paced);
        const size_t loads = manager->currentLoadList.size();
        manager->LoadEnvironment("SampleScene");
        EXPECT_FALSE(SceneLoadManager::environmentLoaded);
        ASSERT_EQ(manager->currentLoadList.size(), loads + 1);
        Handle<AsyncOperation> load = manager->currentLoadList.back();
        int most = 0;
        ASSERT_TRUE(s.FramesUntil(
            [&] {
                most = std::max(most, LoadedCount("SampleScene"));
                return load->isDone;
            },
            100000));
        s.f.Frames(3);
        EXPECT_EQ(most, 1);  // never two levels at once
        EXPECT_EQ(LoadedCount("SampleScene"), 1);
        if (!paced) break;  // the unpaced load may outlast the boot scene and its manager
        EXPECT_TRUE(SceneLoadManager::environmentLoaded);
        EXPECT_EQ(manager->currentTotalLoadProgress, full);  // not reset, not computed again
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SampleScene");
    }
    SceneManager::SetPacedLoads(true);
    EXPECT_FALSE(s.f.Logged("Tried to create a second instance of this singleton!"));
}

TEST_F(SceneLoadManagerTest, ASecondLoadEnvironmentDuringTheLoadLeavesOneEnvironment) {
    s.f.Frames(1);  // the first load is running: not built yet
    ASSERT_FALSE(SceneLoadManager::environmentLoaded);
    Handle<AsyncOperation> first = manager->currentLoadList.front();
    manager->LoadEnvironment("SampleScene");
    // Nothing to unload yet: no error about a scene that is not loaded.
    EXPECT_FALSE(s.f.Logged("Cannot unload scene \"SampleScene\": it is not loaded"));
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    s.f.Frames(5);
    // The overtaken load was never built: one level scene, one of each manager.
    EXPECT_FALSE(first->isDone);
    EXPECT_EQ(LoadedCount("SampleScene"), 1);
    EXPECT_FALSE(s.f.Logged("Tried to create a second instance of this singleton!"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SampleScene");
    EXPECT_EQ(s.f.CountLogged("Environment Loaded!"), 1);
    // The bar still completes and hands over to the level.
    ASSERT_TRUE(s.FramesUntil([] { return SceneManager::GetSceneByName("Boot") == nullptr; }));
}

TEST_F(SceneLoadManagerTest, RestartLevelBootsAgainWithoutTheOncePerProcessObjects) {
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    EXPECT_EQ(SdkObjects(), 1);
    EXPECT_EQ(SocialSdk::InitCount(), 1);
    Handle<SceneLoadManager> firstManager = manager;
    manager->RestartLevel();  // while the bar still fills, the manager is there to press
    ASSERT_TRUE(
        s.FramesUntil([] { return SceneManager::GetSceneByName("SampleScene") == nullptr; }, 10));
    ASSERT_TRUE(s.FramesUntil(
        [] { return SceneLoadManager::Instance() && SceneManager::GetSceneByName("Boot"); }, 10));
    EXPECT_FALSE(firstManager);
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SampleScene");
    EXPECT_EQ(SdkObjects(), 1);
    EXPECT_EQ(SocialSdk::InitCount(), 1);
    EXPECT_EQ(s.f.CountLogged("Environment Loaded!"), 2);
}

}  // namespace
}  // namespace openhouse
