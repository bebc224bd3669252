// Reads authored JSON (assets, prefabs, scenes) through the type registry, validating first.
//
//   std::vector<std::string> errors;
//   if (!SceneLoader::LoadAllAssets(dataDir, errors)) { report(errors); exit(1); }
//   SceneLoader::BuildScene(dataDir, "SampleScene", scene, created, errors);
//
// Every fault is one message "<file>: <JSON path>: <what was expected>". A build that finds a
// fault leaves nothing behind. Built objects are not woken: the caller runs AwakenObjects.
#pragma once

#include <string>
#include <vector>

namespace openhouse {

class GameObject;
class Prefab;
class Scene;

class SceneLoader {
public:
    static bool LoadAllAssets(const std::string& dataDir, std::vector<std::string>& errors);
    static bool BuildScene(const std::string& dataDir, const std::string& sceneName, Scene& scene,
                           std::vector<GameObject*>& created, std::vector<std::string>& errors);
    static GameObject* BuildPrefab(const Prefab& prefab, GameObject* parent, Scene& scene,
                                   std::vector<GameObject*>& created,
                                   std::vector<std::string>& errors);
    static bool ValidateScene(const std::string& dataDir, const std::string& sceneName,
                              std::vector<std::string>& errors);
};

}  // namespace openhouse
