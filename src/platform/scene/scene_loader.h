// Reads authored JSON (data assets, prefabs, scenes) through the type registry, validating first.
//
//   std::vector<std::string> errors;
//   if (!SceneLoader::LoadAllAssets(dataDir, errors)) { report(errors); exit(1); }
//   SceneLoader::BuildScene(dataDir, "SampleScene", scene, created, errors);
//
// The formats are in docs/authored-data.md. Every fault is one message
// "<file>: <JSON pointer>: <what was expected>"; a build that finds a fault leaves nothing
// behind. Built objects are not woken: the caller runs AwakenObjects. Run-time instances of
// prefabs go through Instantiate (scene.h), which wakes them. Assets are owned by the asset
// database; built objects by their scene. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace openhouse {

class GameObject;
class Prefab;
class Scene;
class Service;

class SceneLoader {
public:
    // Animator controllers (data/animations), then every data asset (data/assets) and prefab
    // (data/prefabs), each prefab checked once here so that building one later cannot fail.
    // On any fault nothing is added to the asset database.
    static bool LoadAllAssets(const std::string& dataDir, std::vector<std::string>& errors);
    // The data assets and prefabs whose files have appeared in the folder since LoadAllAssets
    // (the web page's late data), checked the same way; they may refer to those read before.
    // NewAssetsRead below does the same in shares.
    static bool LoadNewAssets(const std::string& dataDir, std::vector<std::string>& errors);
    // data/scenes/<sceneName>.json into scene: every object created, every field set, every
    // reference resolved. created lists the objects in file order (a prefab instance's objects
    // in its place). The compiled file is kept: while its text and the loaded assets stay the
    // same, building it again (a level's reload) reads the file but parses nothing.
    static bool BuildScene(const std::string& dataDir, const std::string& sceneName, Scene& scene,
                           std::vector<GameObject*>& created, std::vector<std::string>& errors);
    // The prefab's objects under parent (null: as a root of scene); null when it did not load.
    static GameObject* BuildPrefab(const Prefab& prefab, GameObject* parent, Scene& scene,
                                   std::vector<GameObject*>& created,
                                   std::vector<std::string>& errors);
    // Every check BuildScene makes, without building (keeping the compiled file as it does);
    // needs the assets loaded.
    static bool ValidateScene(const std::string& dataDir, const std::string& sceneName,
                              std::vector<std::string>& errors);
    // How many scene files were parsed and compiled since the engine was made, rather than
    // taken as kept (tests, benchmarks).
    static uint64_t ScenesCompiled();
    // The engine's: the compiled scenes it keeps, made after the asset database they refer to.
    static std::unique_ptr<Service> MakeService();
};

// LoadNewAssets spread over several calls, so that the web page's late files are read over
// frames rather than in one: each Step reads and checks about `bytes` bytes of files (at least
// one piece of work) and is true once everything is read and checked; Finish then adds it all,
// or nothing after any fault. Faults come out of Step and Finish as they are found, in the
// order LoadNewAssets reports them. The asset database must not change in between.
class NewAssetsRead {
public:
    explicit NewAssetsRead(const std::string& dataDir);
    ~NewAssetsRead();
    NewAssetsRead(const NewAssetsRead&) = delete;
    NewAssetsRead& operator=(const NewAssetsRead&) = delete;
    bool Step(size_t bytes, std::vector<std::string>& errors);
    bool Finish(std::vector<std::string>& errors);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace openhouse
