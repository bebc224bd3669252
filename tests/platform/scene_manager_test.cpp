// Scene management on small authored scenes: single loads at the end of the frame, additive
// loads over several frames, unloads, the active scene and objects kept across loads.
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "platform/core/type_builder.h"
#include "platform/scene/scene_loader.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

using Calls = std::vector<std::string>;

// Logs lifecycle calls as "<tag>.<call>" into the log of the running test.
class ScenePing final : public Component {
    OPENHOUSE_TYPE(ScenePing)
public:
    // Shared by every instance because the engine builds them from data. While it is null, calls
    // go unrecorded, which is how the tests without the SceneManagerTest fixture run.
    static inline Calls* log = nullptr;
    std::string tag;
    std::vector<std::string> completedScenes;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // Listener for an operation's completed event, used for unloads as well as loads. It keeps the
    // scene name rather than the operation, so a test can check both which scene finished and how
    // often the event fired.
    void OnLoaded(AsyncOperation* op) { completedScenes.push_back(op->sceneName); }

private:
    void Note(const char* what) {
        if (log) log->push_back(tag + "." + what);
    }
};

// Only tag can be set from scene data: a component entry with "fields": {"tag": "moved in"} logs
// as "moved in.Awake" and so on. completedScenes is left out and is filled only while running.
OPENHOUSE_REGISTER(ScenePing, Component) {
    r.Field("tag", &ScenePing::tag);
}

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before booting, since the boot scene's objects wake during BootData. Those entries
        // are dropped below, so each test's log begins with the first Start.
        ScenePing::log = &log_;
        ASSERT_TRUE(f_.BootData(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes"));
        ASSERT_EQ(SceneManager::GetActiveScene()->name(), "Boot");
        log_.clear();
    }
    // Runs before the fixture's members are destroyed, so shutting down the engine adds nothing to
    // the log.
    void TearDown() override { ScenePing::log = nullptr; }

    // Returns null if the scene is not loaded, the id is not in it or the object has no ScenePing.
    // The raw pointer does not outlive its object; tests that look at a component after its scene
    // may be gone hold a Handle instead.
    ScenePing* Ping(const std::string& sceneName, const std::string& id) {
        Scene* s = SceneManager::GetSceneByName(sceneName);
        GameObject* go = s ? s->FindObjectById(id) : nullptr;
        return go ? go->GetComponent<ScenePing>() : nullptr;
    }
    // Step and EndFrame split a frame in two, so a test can look at the scenes after Update but
    // before a requested single load takes effect. Frames(1) covers both halves.
    void Step() { f_.engine->Step(kHeadlessFrameSeconds); }
    void EndFrame() { f_.engine->EndOfFrame(); }

    Calls log_;
    testing::EngineFixture f_;
};

TEST_F(SceneManagerTest, SingleLoadReplacesTheScenesAtTheEndOfTheFrame) {
    // A Handle turns false when its component is destroyed, which is what the check after the load
    // relies on.
    Handle<ScenePing> boot = Ping("Boot", "boot");
    ASSERT_TRUE(boot);
    SceneManager::LoadScene("Level");
    Step();
    // The frame that asked still runs on the old scene.
    EXPECT_EQ(log_, (Calls{"keeper.Start", "boot.Start", "keeper.Update", "boot.Update"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Boot");
    log_.clear();
    EndFrame();
    // The whole old scene goes, object by object, before anything of the new one wakes. Start is
    // not in this list: it waits for the next frame.
    EXPECT_EQ(log_, (Calls{"keeper.OnDisable", "keeper.OnDestroy", "boot.OnDisable",
                           "boot.OnDestroy", "level.Awake", "level.OnEnable"}));
    EXPECT_FALSE(boot);
    EXPECT_EQ(SceneManager::GetSceneByName("Boot"), nullptr);
    ASSERT_EQ(SceneManager::LoadedScenes().size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Level");
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
    log_.clear();
    f_.Frames(1);
    EXPECT_EQ(log_, (Calls{"level.Start", "level.Update"}));
}

TEST_F(SceneManagerTest, ObjectKeptAcrossLoadsSurvivesASingleLoad) {
    ScenePing* keeper = Ping("Boot", "keeper");
    ASSERT_NE(keeper, nullptr);
    keeper->gameObject()->DontDestroyOnLoad();
    // The move to the persistent scene happens at once, not when the next load runs.
    EXPECT_EQ(keeper->gameObject()->scene(), &SceneManager::PersistentScene());
    Handle<ScenePing> kept = keeper;
    SceneManager::LoadScene(1);  // by build index: Level
    f_.Frames(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Level");
    log_.clear();
    f_.Frames(1);
    // keeper has no Start here because it ran in the frame that asked for the load, and moving
    // between scenes does not repeat it. Kept objects update ahead of those in the active scene.
    EXPECT_EQ(log_, (Calls{"level.Start", "keeper.Update", "level.Update"}));
    // Reloading the same scene builds it afresh and still keeps the kept object.
    Handle<ScenePing> firstLevel = Ping("Level", "level");
    SceneManager::LoadScene("Level");
    f_.Frames(1);
    EXPECT_FALSE(firstLevel);
    EXPECT_NE(Ping("Level", "level"), nullptr);
    EXPECT_TRUE(kept);
}

// Every level reloads its scene: one whose file did not change is built again from the form
// compiled the first time, parsing nothing; a file that changed is read anew, and one that
// turned faulty is reported, not built from the old form.
TEST(SceneReload, AnUnchangedSceneIsBuiltFromItsKeptFormAndAChangedOneIsReadAnew) {
    namespace fs = std::filesystem;
    testing::EngineFixture f;
    // The test rewrites Level.json, so it works on a copy. The copy sits one level below the
    // temporary directory, so removing its parent at the end clears everything.
    const fs::path data = fs::path(testing::MakeTempDir("reload")) / "data";
    fs::copy(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes", data, fs::copy_options::recursive);
    auto writeLevel = [&](const std::string& text) {
        // The temporary stream closes at the end of this statement, so the new text is on disk
        // before the next reload reads it.
        std::ofstream(data / "scenes" / "Level.json", std::ios::trunc) << text;
    };
    auto levelTag = [] {
        Scene* s = SceneManager::GetSceneByName("Level");
        GameObject* go = s ? s->FindObjectById("level") : nullptr;
        ScenePing* ping = go ? go->GetComponent<ScenePing>() : nullptr;
        return ping ? ping->tag : std::string("(none)");
    };
    auto reload = [&] {
        SceneManager::LoadScene("Level");
        f.Frames(1);
    };
    ASSERT_TRUE(f.BootData(data.string()));
    reload();
    ASSERT_EQ(levelTag(), "level");
    // Taken after Boot and the first load of Level, so the checks below compare differences and do
    // not depend on how many scenes were compiled earlier.
    const uint64_t compiled = SceneLoader::ScenesCompiled();
    for (int i = 0; i < 3; ++i) reload();
    EXPECT_EQ(levelTag(), "level");
    EXPECT_EQ(SceneLoader::ScenesCompiled(), compiled) << "built from the kept form";

    writeLevel(R"({ "objects": [ { "id": "level", "components": [
        { "type": "ScenePing", "fields": { "tag": "moved in" } } ] } ] })");
    reload();
    EXPECT_EQ(levelTag(), "moved in");
    EXPECT_EQ(SceneLoader::ScenesCompiled(), compiled + 1);

    // No ScenePong is registered here, so the file parses but cannot be built. Level must then be
    // absent altogether: neither the running copy nor the kept form may stand in for it.
    writeLevel(
        R"({ "objects": [ { "id": "level", "components": [ { "type": "ScenePong" } ] } ] })");
    reload();
    EXPECT_EQ(SceneManager::GetSceneByName("Level"), nullptr);
    EXPECT_FALSE(f.logs.empty());
    fs::remove_all(data.parent_path());
}

TEST_F(SceneManagerTest, AdditiveLoadWaitsForPermissionThenBuildsAndNotifies) {
    ScenePing* listener = Ping("Boot", "boot");
    AsyncOperation* op = SceneManager::LoadSceneAsync("Extra");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    op->completed.AddListener(listener, &ScenePing::OnLoaded);

    // Progress grows by 0.3 a frame and stops at 0.9 while activation is withheld. The three extra
    // frames show that waiting alone never builds the scene.
    const float expected[] = {0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f};
    for (float progress : expected) {
        f_.Frames(1);
        EXPECT_NEAR(op->progress, progress, 1e-6f);
        EXPECT_FALSE(op->isDone);
        EXPECT_EQ(SceneManager::GetSceneByName("Extra"), nullptr);
    }
    EXPECT_TRUE(listener->completedScenes.empty());

    op->allowSceneActivation = true;
    log_.clear();
    f_.Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_EQ(op->progress, 1.0f);
    EXPECT_EQ(listener->completedScenes, Calls{"Extra"});
    // Built and woken before this frame's Start and Update.
    EXPECT_EQ(log_, (Calls{"extra.Awake", "extra.OnEnable", "extra.Start", "keeper.Update",
                           "boot.Update", "extra.Update"}));
    ASSERT_NE(Ping("Extra", "extra"), nullptr);
    EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Boot");  // additive: active unchanged

    EXPECT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("Extra")));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Extra");
    // The extra frames also show that completed fires once, not on each later frame.
    f_.Frames(5);
    EXPECT_TRUE(op->isDone);  // still readable frames later
    EXPECT_EQ(listener->completedScenes.size(), 1u);
}

TEST_F(SceneManagerTest, UnloadRemovesTheSceneAndMovesTheActiveSceneOn) {
    struct Case {
        bool byIndex;
        const char* unload;
        const char* survivor;  // the scene left, and its object that listens
        const char* survivorId;
        Calls frame;  // the frame that unloads: destruction, then the survivors' Update
    };
    // The first case unloads a scene that is not active, so Boot stays active. The second unloads
    // the active one, so Extra must take over; keeper was not marked to be kept and goes with
    // Boot.
    const Case cases[] = {
        {false,
         "Extra",
         "Boot",
         "boot",
         {"extra.OnDisable", "extra.OnDestroy", "keeper.Update", "boot.Update"}},
        {true,
         "Boot",
         "Extra",
         "extra",
         {"keeper.OnDisable", "keeper.OnDestroy", "boot.OnDisable", "boot.OnDestroy",
          "extra.Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unload);
        // Boots again on top of SetUp, so the second case does not inherit the scenes the first
        // one left.
        ASSERT_TRUE(f_.BootData(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes"));
        ASSERT_NE(SceneManager::LoadSceneAsync("Extra"), nullptr);
        // Loading reaches 0.9 in three frames and activation is allowed by default, so five are
        // enough to finish.
        f_.Frames(5);
        ASSERT_NE(SceneManager::GetSceneByName("Extra"), nullptr);

        // The listener must belong to the scene that stays, or it would be destroyed before it
        // could hear of the unload.
        ScenePing* listener = Ping(c.survivor, c.survivorId);
        ASSERT_NE(listener, nullptr);
        AsyncOperation* op =
            c.byIndex ? SceneManager::UnloadSceneAsync(SceneManager::BuildIndexOf(c.unload))
                      : SceneManager::UnloadSceneAsync(c.unload);
        ASSERT_NE(op, nullptr);
        op->completed.AddListener(listener, &ScenePing::OnLoaded);
        // An unload takes two frames. The first leaves the scene in place; the second destroys it
        // before Update, so its objects get no last Update.
        f_.Frames(1);
        EXPECT_FALSE(op->isDone);
        EXPECT_NE(SceneManager::GetSceneByName(c.unload), nullptr);
        log_.clear();
        f_.Frames(1);
        EXPECT_EQ(log_, c.frame);
        EXPECT_TRUE(op->isDone);
        EXPECT_EQ(listener->completedScenes, Calls{c.unload});
        EXPECT_EQ(SceneManager::GetSceneByName(c.unload), nullptr);
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), c.survivor);
    }
}

TEST_F(SceneManagerTest, UnknownScenesAreReportedAndChangeNothing) {
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(f_.Logged("Scene \"Nowhere\" is not in data/scenes/build.json"));
    // Level is in the build list but not loaded, so this refusal differs from the one for an
    // unlisted name.
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Level"), nullptr);
    EXPECT_TRUE(f_.Logged("Cannot unload scene \"Level\": it is not loaded"));
    SceneManager::LoadScene(7);
    EXPECT_TRUE(f_.Logged("No scene with build index 7"));
    // A single load takes effect at the end of a frame, so one queued by mistake would have
    // replaced Boot by now.
    f_.Frames(2);
    EXPECT_EQ(SceneManager::LoadedScenes().size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Boot");
    EXPECT_NE(Ping("Boot", "boot"), nullptr);
}

TEST(BuildList, EveryEntryMustBeASceneNameAndEveryKeyKnown) {
    struct Case {
        const char* text;
        // Matched as a substring, so an entry may stop before the details of a message. Paths
        // count from zero: /scenes/1 is the second entry.
        const char* fault;
    };
    // The last entry is valid JSON grammar, but 1e400 is beyond the range of a double, so it is
    // reported as malformed JSON and not as a wrong entry at /scenes/0.
    const Case cases[] = {
        {R"({ "scenes": ["Boot", 5] })",
         "data/scenes/build.json: /scenes/1: expected a scene name (a non-empty string), found 5"},
        {R"({ "scenes": ["Boot", ""] })", "data/scenes/build.json: /scenes/1: expected a scene"},
        {R"({ "scenes": ["Boot", "Boot"] })",
         "data/scenes/build.json: /scenes/1: scene \"Boot\" is listed twice"},
        {R"({ "scenes": ["Boot"], "first": "Boot" })",
         "data/scenes/build.json: /first: unknown key \"first\""},
        {R"({ "scenes": ["Boot"], )", "data/scenes/build.json: malformed JSON at line 1"},
        {R"({ "scenes": [1e400] })", "data/scenes/build.json: malformed JSON at line 1"},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path dir = fs::path(testing::MakeTempDir("build-list")) / "data";
        fs::copy(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes", dir,
                 fs::copy_options::recursive);
        std::ofstream(dir / "scenes" / "build.json", std::ios::trunc) << c.text;
        testing::EngineFixture f;
        f.options.dataDir = dir.string();
        f.NewEngine();
        std::vector<std::string> errors;
        EXPECT_FALSE(f.engine->Boot(errors));
        // Exactly one error is expected, and the check must stop the test because errors[0] is
        // read next.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        // The engine is destroyed before the data directory it was pointed at is removed.
        f.engine.reset();
        fs::remove_all(dir.parent_path());
    }
}

}  // namespace
}  // namespace openhouse
