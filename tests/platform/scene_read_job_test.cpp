// The worker behind additive loads: it reads, parses and checks a scene off the main thread;
// faults come back as the loader's messages; real-time loads report how far it really is.
#include "platform/scene/scene_read_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scene/scene.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

const char* const kScenes = OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes";

TEST(SceneReadJob, ReadsASceneOrReportsItsFault) {
    testing::EngineFixture f;
    ASSERT_TRUE(f.BootData(kScenes));  // the assets the compile step resolves against
    const std::string broken = testing::MakeTempDir("broken-scene");
    std::filesystem::create_directories(broken + "/scenes");
    std::ofstream(broken + "/scenes/Cut.json") << R"({ "objects": [ { "id": "a", )";
    struct Case {
        std::string dataDir, scene;
        bool ok;
        std::string error;  // part of the first message
    };
    const Case cases[] = {
        {kScenes, "Extra", true, ""},
        {broken, "Cut", false, "Cut.json: malformed JSON"},
        {broken, "Missing", false, "Missing.json: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        SceneReadJob job(c.dataDir, c.scene);
        job.Poll(SceneReadJob::kSteps);
        ASSERT_TRUE(job.Finished());
        EXPECT_EQ(job.Ok(), c.ok);
        EXPECT_EQ(job.Progress(), 1.0f);
        if (c.ok) {
            EXPECT_TRUE(job.Errors().empty());
            EXPECT_FALSE(job.Doc().objects.empty());
        } else {
            ASSERT_FALSE(job.Errors().empty());
            EXPECT_NE(job.Errors().front().find(c.error), std::string::npos)
                << job.Errors().front();
        }
    }
    std::filesystem::remove_all(broken);
}

TEST(SceneReadJob, ARealTimeLoadShowsTheWorkersProgressThenBuildsOnTheMainThread) {
    testing::EngineFixture f;
    ASSERT_TRUE(f.BootData(kScenes));
    SceneManager::SetPacedLoads(false);
    AsyncOperation* op = SceneManager::LoadSceneAsync("Extra");
    ASSERT_NE(op, nullptr);
    float last = 0;
    int frames = 0;
    while (!op->isDone && frames < 100000) {
        f.Frames(1);
        ++frames;
        EXPECT_GE(op->progress, last);
        if (!op->isDone) {
            EXPECT_LE(op->progress, 0.9f);
        }
        last = op->progress;
    }
    SceneManager::SetPacedLoads(true);
    ASSERT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_NE(SceneManager::GetSceneByName("Extra"), nullptr);
}

TEST(SceneReadJob, AnEngineThatEndsMidLoadStopsTheWorkerBeforeItsAssetsGo) {
    testing::EngineFixture f;
    ASSERT_TRUE(f.BootData(kScenes));
    ASSERT_NE(SceneManager::LoadSceneAsync("Extra"), nullptr);
    // Booting again clears and reloads every asset: the first load's worker must be gone.
    ASSERT_TRUE(f.BootData(kScenes));
    AsyncOperation* op = SceneManager::LoadSceneAsync("Extra");
    ASSERT_NE(op, nullptr);
    f.Frames(SceneReadJob::kSteps + 1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
}

}  // namespace
}  // namespace openhouse
