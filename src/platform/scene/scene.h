// Scenes and scene management: named scenes built from data/scenes/<name>.json.
//
//   AsyncOperation* op = SceneManager::LoadSceneAsync("SampleScene");   // additive
//   op->allowSceneActivation = false;  ... op->progress ...  op->allowSceneActivation = true;
//   op->completed.AddListener(this, &Loader::OnLoaded);
//   SceneManager::LoadScene(SceneManager::GetActiveScene()->name);     // single mode: reload
//
// SceneManager owns every loaded scene and a persistent scene for objects kept across single
// loads. Loading validates the whole file first: a scene with any error is not built at all
// and the errors are reported (the engine stops the start with them). Single-mode loads and
// unloads take effect at the end of the frame in which they are asked for, so the frame that
// asks finishes with the old scene. The manager is part of the engine, which makes it last of
// its services (the objects it holds may use them all) and ends it first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace openhouse {

class Prefab;
class SceneReadJob;
class Service;

class Scene {
public:
    explicit Scene(std::string name, int32_t buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int32_t buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }

    // Objects made by code are woken at once (components added later get Awake/OnEnable right
    // away); the loader passes woken = false and wakes everything after setting the fields.
    GameObject* CreateObject(std::string objectName, GameObject* parent = nullptr,
                             bool woken = true);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* FindObjectById(const std::string& id) const;  // depth-first, live ones

    // Internal: ownership moves between scenes, parents and the graveyard.
    GameObject* AdoptRoot(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject* go);
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    void DestroyAll();

private:
    std::string name_;
    int32_t buildIndex_ = -1;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

class AsyncOperation final : public Object {
    OPENHOUSE_TYPE(AsyncOperation)
public:
    AsyncOperation();
    ~AsyncOperation() override;
    float progress = 0;  // 0 to 0.9 while reading, 1 when done
    bool allowSceneActivation = true;
    bool isDone = false;
    bool failed = false;
    Event<AsyncOperation*> completed;
    std::string sceneName;
    // Internal.
    int32_t framesLeft = 0;
    int32_t framesPolled = 0;
    bool unload = false;
    std::unique_ptr<SceneReadJob> job;  // loads: the worker reading the file
};

class SceneManager {
public:
    // The build list, data/scenes/build.json: scene names in build-index order.
    static const std::vector<std::string>& BuildList();
    static int32_t BuildIndexOf(const std::string& name);

    // Loads additively: a worker thread reads, parses and checks the file over the next frames
    // (progress up to 0.9), then the scene is built and woken on the main thread in the first
    // frame that finds the worker done and allowSceneActivation true. Unloads take effect on
    // the next frame but one. Both notify `completed` on the main thread. Returns null for an
    // unknown scene (and logs it). The operation stays readable after it completes, until
    // the engine shuts down.
    static AsyncOperation* LoadSceneAsync(const std::string& name);
    static AsyncOperation* UnloadSceneAsync(const std::string& name);
    static AsyncOperation* UnloadSceneAsync(int32_t buildIndex);
    // Replaces every loaded scene (except the persistent one) at the end of this frame.
    static void LoadScene(const std::string& name);
    static void LoadScene(int32_t buildIndex);
    // An empty loaded scene made by code (tests, tools); it becomes active if none is.
    static Scene* CreateScene(const std::string& name);
    static bool SetActiveScene(Scene* scene);
    static Scene* GetActiveScene();
    static Scene* GetSceneByName(const std::string& name);
    static const std::vector<std::unique_ptr<Scene>>& LoadedScenes();
    static Scene& PersistentScene();
    static void UnloadUnusedAssets() {}  // assets are small and live as long as the engine
    // How additive loads report progress. Paced (the default): each frame waits for one more
    // of the worker's steps, so runs that replay frame by frame (headless, fixed steps) see
    // the same progress and the same activation frame every time. Unpaced (a window in real
    // time): frames never wait and show how far the worker really is.
    static void SetPacedLoads(bool paced);

    // Every live component of a type in the loaded scenes (persistent first), in tree order.
    template <class T>
    static T* FindFirstObjectOfType(bool includeInactive = false) {
        return static_cast<T*>(FindFirst(T::StaticType(), includeInactive));
    }
    static Component* FindFirst(const TypeInfo& type, bool includeInactive);

    // Engine side. The manager's state: no scenes but the empty persistent one.
    static std::unique_ptr<Service> MakeService();
    // Build a scene now (validating first); false with errors on any fault.
    static Scene* LoadSceneNow(const std::string& name, std::vector<std::string>& errors);
    static void ProcessPendingLoads();  // per frame, before Update
    static void ProcessEndOfFrame();    // single loads, unloads, releasing destroyed objects
    static void Bury(std::unique_ptr<GameObject> go);  // release at the end of the frame
    static void BuryComponent(std::unique_ptr<Component> c);
    // Reads data/scenes/build.json; false with one message per fault (and no scenes known).
    static bool Init(const std::string& dataDir, std::vector<std::string>& errors);
    static const std::string& DataDir();
    static void Shutdown();
    // Errors from the last failed load, for the engine to report and stop on.
    static const std::vector<std::string>& LastErrors();

private:
    static bool BuildRead(AsyncOperation& op);
};

// Builds an instance of a prefab under parent (or as a root of parent's scene, or of the
// active scene), with every field set, then wakes it. Null (and logged) on a broken template.
GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr);

// Wakes freshly built objects: Awake, then OnEnable, per component, in the given order; only
// objects active in the hierarchy. Start follows before each component's first Update.
void AwakenObjects(const std::vector<GameObject*>& objectsInFileOrder);

}  // namespace openhouse
