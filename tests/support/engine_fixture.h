// A headless engine for tests: fixed 1/60 s frames, a fresh save folder, captured log lines.
//
//   EngineFixture f;                      // code-built scenes: f.scene is an empty scene
//   f.BootData(OPENHOUSE_SOURCE_DIR "/data");   // or the game's own data
//   f.Frames(60);  f.Seconds(1.5);
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_loop.h"
#include "platform/scene/scene.h"
#include "platform/services/trace.h"

namespace openhouse::testing {

// Every folder MakeTempDir made in this program.
inline std::vector<std::string>& MadeTempDirs() {
    static std::vector<std::string> made;
    return made;
}

// A test leaves nothing in the system's temporary folder: one of its folders still there when
// the program ends fails the run (CTest runs each test in its own program).
class TempDirsRemovedCheck : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ec;
        for (const std::string& dir : MadeTempDirs())
            if (std::filesystem::exists(std::filesystem::symlink_status(dir, ec)))
                ADD_FAILURE() << dir << " is left in the temporary folder";
    }
};
inline ::testing::Environment* const kTempDirsRemovedCheck =
    ::testing::AddGlobalTestEnvironment(new TempDirsRemovedCheck);

// A fresh folder below the system's temporary folder; the test removes it.
inline std::string MakeTempDir(const std::string& tag) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("openhouse-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    MadeTempDirs().push_back(dir.string());
    return dir.string();
}

// A MakeTempDir folder removed, with all it holds, when this goes: however the test ends.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& tag) : path_(MakeTempDir(tag)) {}
    ~ScopedTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct LogLine {
    LogLevel level;
    std::string message;
};

class EngineFixture {
public:
    explicit EngineFixture(bool withSaveDir = false, uint64_t seed = 1) {
        Log::SetQuiet(true);
        sink_ = Log::AddSink([this](LogLevel l, const std::string& m) { logs.push_back({l, m}); });
        if (withSaveDir) saveDir = MakeTempDir("save");
        options.saveDir = saveDir;
        options.seeded = true;
        options.seed = seed;
        options.windowPixels = {540, 960};
        options.mute = true;  // nothing to hear in a test; what plays is still recorded
        engine = std::make_unique<Engine>(options);
    }
    ~EngineFixture() {
        engine.reset();
        if (!saveDir.empty()) std::filesystem::remove_all(saveDir);
    }

    // Boots a fresh engine on a data folder; fails the test with the loader's messages. With
    // tracePath set, the new engine's trace is opened there first, as the game does.
    bool BootData(const std::string& dataDir) {
        options.dataDir = dataDir;
        NewEngine();
        std::string why;
        if (!tracePath.empty() && !Trace::Open(tracePath, &why)) ADD_FAILURE() << why;
        errors.clear();
        bool ok = engine->Boot(errors);
        for (auto& e : errors) ADD_FAILURE() << e;
        return ok;
    }
    // A fresh engine with the options as they are now; the old one ends first (one at a time).
    void NewEngine() {
        scene = nullptr;
        engine.reset();
        engine = std::make_unique<Engine>(options);
    }
    // An empty scene for objects built in code.
    Scene& CodeScene() {
        if (!scene) scene = SceneManager::CreateScene("Test");
        return *scene;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) StepHeadlessFrame(*engine);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    bool Logged(const std::string& message) const {
        for (auto& l : logs)
            if (l.message == message) return true;
        return false;
    }
    int CountLogged(const std::string& message) const {
        int n = 0;
        for (auto& l : logs) n += l.message == message;
        return n;
    }

    EngineOptions options;
    std::string tracePath;
    std::string saveDir;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> errors;
    std::vector<LogLine> logs;
    Scene* scene = nullptr;

private:
    std::shared_ptr<void> sink_;
};

}  // namespace openhouse::testing
