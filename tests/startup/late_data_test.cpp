// The boot on part of the data folder, as the web page starts it: the loading screen runs on
// what is there, the level waits for the rest, and a failed or broken rest never starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scene/scene.h"
#include "platform/services/audio.h"
#include "platform/services/data_folder.h"
#include "startup_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// The page's side: the folder arrives when the test says so.
struct FakeArrival final : DataFolder::Source {
    DataFolder::State state = DataFolder::State::Arriving;
    float progress = 0.5f;
    float shownBefore = 0;  // what the page's own bar showed before the first frame
    std::string failedWith;
    DataFolder::State Poll() override { return state; }
    float Progress() override { return progress; }
    float ShownBeforeStart() override { return shownBefore; }
    void Fail(const std::string& why) override { failedWith = why; }
};

// Whether a file of the game's data comes only with the late part: what the boot scene does
// not use (its own scene, the start-up prefabs, the animator controllers stay).
bool Late(const std::string& rel) {
    for (const char* early : {"scenes/", "animations/", "prefabs/startup/"})
        if (rel.rfind(early, 0) == 0) return rel == "scenes/SampleScene.json";
    return true;
}

class LateDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::MakeTempDir("late-data");
        source = fs::path(OPENHOUSE_SOURCE_DIR) / "data";
        CopyPart(/*late=*/false);
        DataFolder::SetSource(&arrival);
        ASSERT_TRUE(s.f.BootData(folder));
        ASSERT_NE(SceneLoadManager::Instance(), nullptr);
    }
    void TearDown() override {
        s.f.engine.reset();
        DataFolder::SetSource(nullptr);
        fs::remove_all(folder);
    }
    // The page writes the rest of the files and says so.
    void Arrive() {
        CopyPart(/*late=*/true);
        arrival.state = DataFolder::State::Complete;
    }
    void CopyPart(bool late) const {
        for (const auto& e : fs::recursive_directory_iterator(source)) {
            const std::string rel = fs::relative(e.path(), source).generic_string();
            if (!e.is_regular_file() || Late(rel) != late) continue;
            fs::create_directories((fs::path(folder) / rel).parent_path());
            fs::copy_file(e.path(), fs::path(folder) / rel);
        }
    }
    bool LevelThere() const { return SceneManager::GetSceneByName("SampleScene") != nullptr; }
    float Bar() const {
        for (auto& scene : SceneManager::LoadedScenes())
            for (auto& root : scene->roots())
                for (LoadScreenControl* c : root->GetComponentsInChildren<LoadScreenControl>())
                    return c->fillBarImage->value;
        return -1;
    }
    // How much of its track the bar's fill covers.
    float Filled() const {
        for (auto& scene : SceneManager::LoadedScenes())
            for (auto& root : scene->roots())
                for (LoadScreenControl* c : root->GetComponentsInChildren<LoadScreenControl>())
                    return c->fillBarImage->fillRect->anchorMax.x;
        return -1;
    }
    void ExpectNoErrors() const {
        for (const auto& l : s.f.logs) EXPECT_NE(l.level, LogLevel::Error) << l.message;
    }

    testing::StartupFixture s;
    FakeArrival arrival;
    std::string folder;
    fs::path source;
};

TEST_F(LateDataTest, TheLevelWaitsForTheRestOfTheDataThenStartsAsOnAWholeFolder) {
    s.f.Seconds(5);
    EXPECT_FALSE(LevelThere());
    EXPECT_FALSE(SceneLoadManager::environmentLoaded);
    EXPECT_FALSE(Audio::Has("music_loop"));
    // Half the download is 0.4 of the bar; the bar shows it and no more.
    EXPECT_NEAR(SceneLoadManager::Instance()->currentTotalLoadProgress, 0.4f, 1e-4f);
    EXPECT_NEAR(Bar(), 0.4f, 1e-4f);
    ExpectNoErrors();

    Arrive();
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    EXPECT_TRUE(LevelThere());
    EXPECT_TRUE(Audio::Has("music_loop"));
    // The loading screen finishes and goes, as it does on a whole folder.
    ASSERT_TRUE(s.FramesUntil([&] { return Bar() < 0; }, 300));
    ExpectNoErrors();
}

TEST_F(LateDataTest, TheLoadingBarGoesOnWhereThePagesOwnStopped) {
    arrival.shownBefore = 0.5f;
    s.f.Frames(1);
    EXPECT_NEAR(Filled(), 0.5f, 0.02f);  // the page's bar handed over at half
    s.f.Seconds(5);
    // The half of the download the page did not show: a fifth of the game's bar.
    EXPECT_NEAR(Bar(), 0.4f, 1e-4f);
    EXPECT_NEAR(Filled(), 0.5f + 0.5f * 0.4f, 1e-4f);
    Arrive();
    float last = Filled();
    ASSERT_TRUE(s.FramesUntil([&] {
        const float now = Filled();
        if (now < 0) return true;  // the loading screen has gone, full
        EXPECT_GE(now, last - 1e-6f) << "the bar went back";
        last = now;
        return false;
    }));
    EXPECT_GT(last, 0.95f);
}

TEST_F(LateDataTest, AFailedDownloadNeverStartsTheLevelNorFillsTheBar) {
    s.f.Seconds(1);
    arrival.state = DataFolder::State::Failed;
    s.f.Seconds(10);
    EXPECT_FALSE(LevelThere());
    EXPECT_FALSE(DataFolder::Ready());
    EXPECT_GT(Bar(), 0.0f);
    EXPECT_LT(Bar(), 0.5f);
}

TEST_F(LateDataTest, LateFilesTheGameCannotReadFailTheFolderAndSayWhy) {
    Arrive();
    std::ofstream(fs::path(folder) / "sounds/checkout.ogg", std::ios::binary | std::ios::trunc)
        << "not a sound";
    s.f.Seconds(5);
    EXPECT_FALSE(LevelThere());
    EXPECT_EQ(DataFolder::Poll(), DataFolder::State::Failed);
    EXPECT_NE(arrival.failedWith.find("checkout.ogg"), std::string::npos) << arrival.failedWith;
    EXPECT_LT(Bar(), 1.0f);
}

}  // namespace
}  // namespace openhouse
