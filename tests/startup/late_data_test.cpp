// The boot on part of the data folder, as the web page starts it: the loading screen runs on
// what is there, the level waits for the rest, and a failed or broken rest never starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/audio.h"
#include "platform/services/data_folder.h"
#include "startup_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// The page's side: the folder arrives when the test says so; or it has arrived and, as on the
// page, is written into the folder when the game next asks.
struct FakeArrival final : DataFolder::Source {
    DataFolder::State state = DataFolder::State::Arriving;
    float progress = 0.5f;
    float shownBefore = 0;  // what the page's own bar showed before the first frame
    std::string failedWith;
    std::function<void()> writeOnAsking;
    DataFolder::State Poll() override {
        if (writeOnAsking) {
            writeOnAsking();
            writeOnAsking = nullptr;
            state = DataFolder::State::Complete;
        }
        return state;
    }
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

// The rest is read a share a frame, so that no frame of the loading screen holds it all: a
// share reads one file past its budget at most, so it takes at least the frame the files are
// written in, then the sound files' bytes over (kLateSoundBytesPerFrame and the largest
// sound) and the asset and prefab files' over (kLateBytesPerFrame and the largest of them).
TEST_F(LateDataTest, TheRestIsReadAShareEachFrameAfterItIsWritten) {
    s.f.Frames(2);
    Arrive();
    uintmax_t sounds = 0, largestSound = 0, json = 0, largestJson = 0;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const std::string rel = fs::relative(e.path(), source).generic_string();
        if (!e.is_regular_file() || !Late(rel)) continue;
        if (rel.rfind("sounds/", 0) == 0) {
            sounds += e.file_size();
            largestSound = std::max(largestSound, e.file_size());
        }
        if (rel.rfind("assets/", 0) == 0 || rel.rfind("prefabs/", 0) == 0) {
            json += e.file_size();
            largestJson = std::max(largestJson, e.file_size());
        }
    }
    const auto shares = [](uintmax_t bytes, uintmax_t budget, uintmax_t largest) {
        return static_cast<int32_t>(bytes / (budget + largest + 1));
    };
    const int32_t least = 1 + shares(sounds, Engine::kLateSoundBytesPerFrame, largestSound) +
                          shares(json, Engine::kLateBytesPerFrame, largestJson);
    ASSERT_GE(least, 4) << "enough late data to need shares";
    int32_t frames = 0;
    while (!DataFolder::Ready() && frames < 600) {
        s.f.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(DataFolder::Ready());
    EXPECT_EQ(s.f.engine->LateReadFrames(), frames);
    EXPECT_GE(frames, least);
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    ExpectNoErrors();
}

// Late files that came before the boot (a fast link, or the page's cache) are not read by the
// boot: it stays as short as on a slow link, and the rest comes a share a frame as ever.
TEST_F(LateDataTest, TheRestIsReadOverFramesEvenWhenItCameBeforeTheBoot) {
    arrival.writeOnAsking = [this] { CopyPart(/*late=*/true); };
    testing::ResetStartupState();
    ASSERT_TRUE(s.f.BootData(folder));
    EXPECT_FALSE(Audio::Has("music_loop"));
    EXPECT_FALSE(DataFolder::Ready());
    ASSERT_TRUE(s.FramesUntil([] { return DataFolder::Ready(); }));
    EXPECT_GT(s.f.engine->LateReadFrames(), 2);
    ASSERT_TRUE(s.FramesUntil([] { return SceneLoadManager::environmentLoaded; }));
    EXPECT_TRUE(Audio::Has("music_loop"));
    ExpectNoErrors();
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
