// Scene ownership, the build list, additive and single loads, and deferred release.
#include "platform/scene/scene.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/object_home.h"
#include "platform/core/service.h"
#include "platform/core/type_builder.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_loader_parts.h"
#include "platform/scene/scene_read_job.h"

namespace openhouse {

const TypeInfo& AsyncOperation::StaticType() {
    // Built on the first call and shared by later ones. The builder callback is empty, so it
    // describes none of the operation's fields.
    static const TypeInfo& t = TypeBuilder<AsyncOperation>::Build(
        "AsyncOperation", nullptr, TypeCategory::Record, [](TypeBuilder<AsyncOperation>&) {});
    return t;
}

// Defined here, not in the header, because the header just forward-declares SceneReadJob and the
// unique_ptr to it needs the complete type to destroy it.
AsyncOperation::AsyncOperation() = default;
AsyncOperation::~AsyncOperation() = default;

Scene::Scene(std::string name, int32_t buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    roots_.clear();
}

GameObject* Scene::CreateObject(std::string objectName, GameObject* parent, bool woken) {
    auto go = std::make_unique<GameObject>(std::move(objectName), this);
    // Set before the object joins the hierarchy. The loader passes false, and AwakenObjects sets
    // the flag once the fields are filled in.
    go->woken = woken;
    if (parent) return parent->AdoptChild(std::move(go));
    return AdoptRoot(std::move(go));
}

static GameObject* FindById(const GameObject* go, const std::string& id) {
    // A dead object hides its whole subtree from the search, even children that still match the
    // id.
    if (!go->IsAlive()) return nullptr;
    if (go->id == id) return const_cast<GameObject*>(go);
    for (auto& c : go->children())
        if (GameObject* f = FindById(c.get(), id)) return f;
    return nullptr;
}

// If two live objects share an id, the first in depth-first order wins. Objects inside a prefab
// instance carry the instance's id as a prefix: "door" inside "house" is found as "house/door".
GameObject* Scene::FindObjectById(const std::string& id) const {
    for (auto& r : roots_)
        if (GameObject* f = FindById(r.get(), id)) return f;
    return nullptr;
}

// Takes ownership and returns the raw pointer, which stays valid when roots_ grows because the
// vector moves the unique_ptrs, not the objects.
GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> go) {
    TouchHierarchy();
    GameObject* g = go.get();
    g->SetSceneRecursive(this);
    roots_.push_back(std::move(go));
    return g;
}

// Hands ownership back to the caller, who must keep or bury the result, since dropping it frees
// the object. Returns null if the object is not a root of this scene.
std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* go) {
    TouchHierarchy();
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() == go) {
            // Moved out before the erase, which would otherwise destroy the object along with its
            // slot.
            std::unique_ptr<GameObject> out = std::move(*it);
            roots_.erase(it);
            return out;
        }
    }
    return nullptr;
}

void Scene::DestroyAll() {
    // Destroy() moves each root out of roots_, so always take the first.
    while (!roots_.empty()) {
        GameObject* r = roots_.front().get();
        if (r->IsAlive()) {
            Destroy(r);
        } else {
            // A root that is already dead but still listed is buried here directly, so this branch
            // also shortens roots_ and the loop can end.
            SceneManager::Bury(std::move(roots_.front()));
            roots_.erase(roots_.begin());
        }
    }
}

namespace {

// The engine's scenes. The engine makes the manager after every other service, so the objects
// it holds may use them all, and ends it first, with every object it holds.
struct Manager final : ServiceState<Manager>, ObjectHome {
    static constexpr const char* kName = "SceneManager";
    // The persistent scene is kept apart from `scenes`, so name lookups, unloads and single loads
    // pass it by. Its index of -1 is the value BuildIndexOf gives for a name not in the list.
    Manager() : persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}
    // Shutdown reaches this object through M(), so the manager must still be the current service
    // while its destructor runs.
    ~Manager() override { SceneManager::Shutdown(); }

    GameObject* AdoptRoot(Scene& scene, std::unique_ptr<GameObject> root) override {
        return scene.AdoptRoot(std::move(root));
    }
    std::unique_ptr<GameObject> ReleaseRoot(Scene& scene, GameObject* root) override {
        return scene.ReleaseRoot(root);
    }
    Scene* ActiveScene() override { return active; }
    Scene& PersistentScene() override { return *persistent; }
    void Bury(std::unique_ptr<GameObject> go) override {
        if (go) graveyard.push_back(std::move(go));
    }
    void BuryComponent(std::unique_ptr<Component> c) override {
        if (c) componentGraveyard.push_back(std::move(c));
    }

    std::string dataDir;
    std::vector<std::string> buildList;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> persistent;
    // Does not own the scene. RemoveScene repoints it before the scene's shell is released, and it
    // is null when no scene is loaded.
    Scene* active = nullptr;
    std::vector<std::unique_ptr<AsyncOperation>> ops;
    // Ended operations stay readable: callers keep the pointer and poll isDone or progress.
    std::vector<std::unique_ptr<AsyncOperation>> endedOps;
    std::string pendingSingle;
    bool hasPendingSingle = false;
    std::vector<std::unique_ptr<GameObject>> graveyard;
    std::vector<std::unique_ptr<Scene>> sceneGraveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    // Replaced when a load fails and left alone by one that succeeds, so it can hold messages from
    // an earlier load.
    std::vector<std::string> lastErrors;
    bool pacedLoads = true;
};

Manager& M() {
    return ServiceState<Manager>::Current();  // not ObjectHome's, which is the same one
}

void RemoveScene(Scene* s) {
    Manager& m = M();
    // Runs while the scene is still listed and marked loaded, so code called during the
    // destruction can still look it up by name.
    s->DestroyAll();
    s->SetLoaded(false);
    auto it = std::find_if(m.scenes.begin(), m.scenes.end(),
                           [&](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    if (it == m.scenes.end()) return;
    // Its destroyed objects still name it until the end of the frame, so the shell waits too.
    m.sceneGraveyard.push_back(std::move(*it));
    m.scenes.erase(it);
    // Falls back to the scene loaded longest ago: with A and B loaded and A active, removing A
    // makes B active; removing B as well leaves null.
    if (m.active == s) m.active = m.scenes.empty() ? nullptr : m.scenes.front().get();
}

// Moves the operations that match out of the pending list, keeping them alive.
template <class Pred>
void EndOperations(Pred ended) {
    Manager& m = M();
    for (auto& op : m.ops)
        if (ended(*op)) m.endedOps.push_back(std::move(op));
    // The moved-from pointers are null, so this drops just the ended operations and keeps the rest
    // in order.
    std::erase(m.ops, nullptr);
}

}  // namespace

std::unique_ptr<Service> SceneManager::MakeService() {
    return std::make_unique<Manager>();
}

bool SceneManager::Init(const std::string& dataDir, std::vector<std::string>& errors) {
    Manager& m = M();
    m.dataDir = dataDir;
    // Cleared before the file is read, so every early return below leaves an empty list instead of
    // the previous one.
    m.buildList.clear();
    m.pacedLoads = true;
    const std::string path = dataDir + "/scenes/build.json";
    // Named below the data folder's own name, as the loader names its files.
    std::filesystem::path base = std::filesystem::path(dataDir).lexically_normal();
    // A trailing slash leaves an empty file name: "x/data/" becomes "x/data" here, and the
    // messages then name "data/scenes/build.json".
    if (base.filename().empty()) base = base.parent_path();
    const std::string file = (base.filename() / "scenes" / "build.json").generic_string();
    // The caller's vector may already hold messages, so success is judged by growth, not by
    // emptiness.
    const size_t before = errors.size();
    std::string text, why;
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, why)) {
        errors.push_back(file + ": cannot be read (" + why + "); no scenes are known");
        return false;
    }
    if (!CheckJsonText(text, why)) {
        errors.push_back(file + ": " + why);
        return false;
    }
    // With exceptions off, a failed parse yields a discarded value, which the is_object() test
    // below turns into an ordinary error.
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        errors.push_back(file + ": expected an object with a \"scenes\" array of scene names");
        return false;
    }
    for (auto& [key, value] : j.items())
        if (key != "scenes")
            errors.push_back(file + ": /" + key + ": unknown key \"" + key +
                             "\"; the only key is \"scenes\"");
    const Json& scenes = j["scenes"];
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string at = file + ": /scenes/" + std::to_string(i) + ": ";
        if (!scenes[i].is_string() || scenes[i].get<std::string>().empty()) {
            errors.push_back(at + "expected a scene name (a non-empty string), found " +
                             scenes[i].dump());
            continue;
        }
        std::string name = scenes[i].get<std::string>();
        // A name must stand for one index, because BuildIndexOf returns the first match and loads
        // by index go through the name.
        if (std::find(m.buildList.begin(), m.buildList.end(), name) != m.buildList.end()) {
            errors.push_back(at + "scene \"" + name + "\" is listed twice");
            continue;
        }
        m.buildList.push_back(std::move(name));
    }
    // All or nothing: the loop goes on past bad entries to report each one, then one fault empties
    // the list. For ["A", "", "B"] there is one message, at /scenes/1, and neither A nor B is
    // known.
    if (errors.size() != before) m.buildList.clear();
    return errors.size() == before;
}

const std::string& SceneManager::DataDir() {
    return M().dataDir;
}

// Pending operations go first, so none can complete while the scenes are torn down. Loaded scenes
// are destroyed before the persistent one, and the graveyards are emptied last because that
// destruction fills them. The persistent scene itself stays, empty, so a second call finds nothing
// left to do.
void SceneManager::Shutdown() {
    Manager& m = M();
    m.ops.clear();
    m.endedOps.clear();
    while (!m.scenes.empty()) RemoveScene(m.scenes.back().get());
    m.persistent->DestroyAll();
    m.graveyard.clear();
    m.componentGraveyard.clear();
    m.sceneGraveyard.clear();
    m.active = nullptr;
    m.hasPendingSingle = false;
}

const std::vector<std::string>& SceneManager::BuildList() {
    return M().buildList;
}

int32_t SceneManager::BuildIndexOf(const std::string& name) {
    auto& b = M().buildList;
    auto it = std::find(b.begin(), b.end(), name);
    return it == b.end() ? -1 : static_cast<int32_t>(it - b.begin());
}

// Loads additively and at once, on the calling thread. The scene is built outside the manager's
// list, so on failure it is simply dropped and the loaded scenes are untouched.
Scene* SceneManager::LoadSceneNow(const std::string& name, std::vector<std::string>& errors) {
    Manager& m = M();
    int32_t index = BuildIndexOf(name);
    if (index < 0) {
        errors.push_back("Scene \"" + name + "\" is not in data/scenes/build.json");
        // Copies the whole vector, including any messages the caller had in it before this load.
        m.lastErrors = errors;
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(name, index);
    std::vector<GameObject*> created;
    if (!SceneLoader::BuildScene(m.dataDir, name, *scene, created, errors)) {
        m.lastErrors = errors;
        return nullptr;
    }
    Scene* s = scene.get();
    s->SetLoaded(true);
    // Listed, marked loaded and, if none was active, made active before anything wakes, so an
    // Awake can already find its own scene.
    m.scenes.push_back(std::move(scene));
    if (!m.active) m.active = s;
    AwakenObjects(created);
    return s;
}

// Each call queues its own operation, even for a scene that is loaded or loading already. The
// manager keeps ownership of the returned pointer.
AsyncOperation* SceneManager::LoadSceneAsync(const std::string& name) {
    if (BuildIndexOf(name) < 0) {
        Log::Error("Scene \"" + name + "\" is not in data/scenes/build.json");
        return nullptr;
    }
    auto op = std::make_unique<AsyncOperation>();
    op->sceneName = name;
    op->job = std::make_unique<SceneReadJob>(M().dataDir, name);
    AsyncOperation* p = op.get();
    M().ops.push_back(std::move(op));
    return p;
}

AsyncOperation* SceneManager::UnloadSceneAsync(const std::string& name) {
    if (!GetSceneByName(name)) {
        Log::Error("Cannot unload scene \"" + name + "\": it is not loaded");
        return nullptr;
    }
    auto op = std::make_unique<AsyncOperation>();
    op->sceneName = name;
    op->unload = true;
    // Asked for during Update of frame N, the pass in N+1 counts this down to 0 and the pass in
    // N+2 removes the scene.
    op->framesLeft = 1;
    AsyncOperation* p = op.get();
    M().ops.push_back(std::move(op));
    return p;
}

AsyncOperation* SceneManager::UnloadSceneAsync(int32_t buildIndex) {
    auto& b = M().buildList;
    if (buildIndex < 0 || buildIndex >= static_cast<int32_t>(b.size())) {
        Log::Error("Cannot unload scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return UnloadSceneAsync(b[static_cast<size_t>(buildIndex)]);
}

void SceneManager::LoadScene(const std::string& name) {
    if (BuildIndexOf(name) < 0) {
        Log::Error("Scene \"" + name + "\" is not in data/scenes/build.json");
        return;
    }
    // Just records the request; ProcessEndOfFrame carries it out. A second call before then
    // overwrites the name, so the last one wins.
    M().pendingSingle = name;
    M().hasPendingSingle = true;
}

void SceneManager::LoadScene(int32_t buildIndex) {
    auto& b = M().buildList;
    if (buildIndex < 0 || buildIndex >= static_cast<int32_t>(b.size())) {
        Log::Error("No scene with build index " + std::to_string(buildIndex));
        return;
    }
    LoadScene(b[static_cast<size_t>(buildIndex)]);
}

Scene* SceneManager::CreateScene(const std::string& name) {
    Manager& m = M();
    // The name need not be in the build list; an unlisted one gets index -1.
    auto scene = std::make_unique<Scene>(name, BuildIndexOf(name));
    Scene* s = scene.get();
    s->SetLoaded(true);
    m.scenes.push_back(std::move(scene));
    if (!m.active) m.active = s;
    return s;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    // A refused scene leaves the active one unchanged. The persistent scene is made without being
    // marked loaded, so it is refused too.
    if (!scene || !scene->isLoaded()) return false;
    M().active = scene;
    return true;
}

Scene* SceneManager::GetActiveScene() {
    return M().active;
}

// If a name is loaded more than once, this gives the one loaded first, which is also the one an
// unload by that name removes.
Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : M().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

const std::vector<std::unique_ptr<Scene>>& SceneManager::LoadedScenes() {
    return M().scenes;
}

Scene& SceneManager::PersistentScene() {
    return *M().persistent;
}

Component* SceneManager::FindFirst(const TypeInfo& type, bool includeInactive) {
    Component* found = nullptr;
    auto search = [&](const Scene& s) {
        for (auto& r : s.roots()) {
            // A return leaves just the lambda, so `found` is tested again between scenes to end
            // the whole search.
            if (found) return;
            if (!r->IsAlive()) continue;
            found = r->GetComponentInChildren(type, includeInactive);
        }
    };
    search(*M().persistent);
    for (auto& s : M().scenes) {
        if (found) break;
        search(*s);
    }
    return found;
}

void SceneManager::SetPacedLoads(bool paced) {
    M().pacedLoads = paced;
}

// Builds and wakes the scene a worker has read; false (errors logged) on a faulty file.
bool SceneManager::BuildRead(AsyncOperation& op) {
    Manager& m = M();
    // Needs a load operation whose job has finished; ProcessPendingLoads checks that before
    // calling and drops the job afterwards.
    const SceneReadJob& job = *op.job;
    if (!job.Ok()) {
        m.lastErrors = job.Errors();
        for (auto& e : job.Errors()) Log::Error(e);
        return false;
    }
    auto scene = std::make_unique<Scene>(op.sceneName, BuildIndexOf(op.sceneName));
    std::vector<GameObject*> created;
    // The worker has already checked and compiled the file, so this step just creates objects and
    // has no failure to report.
    loader::BuildCompiledScene(job.Doc(), *scene, created);
    Scene* s = scene.get();
    s->SetLoaded(true);
    m.scenes.push_back(std::move(scene));
    if (!m.active) m.active = s;
    AwakenObjects(created);
    return true;
}

void SceneManager::ProcessPendingLoads() {
    Manager& m = M();
    // Index loop: a completion listener may start another load.
    for (size_t i = 0; i < m.ops.size(); ++i) {
        // The operation is a heap object of its own, so this pointer survives a listener growing
        // m.ops.
        AsyncOperation* op = m.ops[i].get();
        if (op->isDone) continue;
        if (op->unload) {
            if (op->framesLeft > 0) {
                --op->framesLeft;
                continue;
            }
            // Looked up again by name, since the scene may have gone since the request. In that
            // case the operation still completes.
            if (Scene* s = GetSceneByName(op->sceneName)) RemoveScene(s);
        } else {
            SceneReadJob& job = *op->job;
            if (op->framesPolled < SceneReadJob::kSteps) ++op->framesPolled;
            // A paced frame names the step it waits for, one more than the last; 0 means do not
            // wait.
            job.Poll(m.pacedLoads ? op->framesPolled : 0);
            float read = job.Progress();
            if (m.pacedLoads) {
                read = std::min(read, static_cast<float>(op->framesPolled) /
                                          static_cast<float>(SceneReadJob::kSteps));
            }
            // A paced load shows its last step done on a frame of its own, as before building.
            const bool justRead = m.pacedLoads && op->progress < 0.9f;
            op->progress = 0.9f * read;
            // With allowSceneActivation false the operation rests at 0.9 and is tested again every
            // frame until the caller sets it.
            if (!job.Finished() || justRead || !op->allowSceneActivation) continue;
            // A failed load still runs on to isDone, progress 1 and the completed event, so
            // listeners must look at `failed`.
            if (!BuildRead(*op)) op->failed = true;
            // Frees the worker's data now that the scene is built; the reference `job` must not be
            // used past this point.
            op->job.reset();
        }
        op->progress = 1.0f;
        // Set before the event, so listeners see a finished operation.
        op->isDone = true;
        op->completed.Invoke(op);
    }
    // Swept after the loop, because removing entries inside it would shift the indices.
    EndOperations([](const AsyncOperation& op) { return op.isDone; });
}

void SceneManager::ProcessEndOfFrame() {
    Manager& m = M();
    if (m.hasPendingSingle) {
        // Cleared, and the name copied, before any scene code runs: an Awake in the new scene may
        // call LoadScene again, and that request then waits for the next end of frame.
        m.hasPendingSingle = false;
        std::string name = m.pendingSingle;
        // These operations leave the queue without completing: isDone stays false and `completed`
        // is not raised.
        EndOperations([](const AsyncOperation&) { return true; });  // replaced by this load
        while (!m.scenes.empty()) RemoveScene(m.scenes.back().get());
        // The old scenes are gone before the new file is checked, so a failed load leaves just the
        // persistent scene and no active one.
        m.active = nullptr;
        std::vector<std::string> errors;
        Scene* s = LoadSceneNow(name, errors);
        for (auto& e : errors) Log::Error(e);
        // Makes the new scene active even if one of its Awakes chose another.
        if (s) m.active = s;
    }
    // Objects are released before the scene shells they point to, so the shells must come last.
    m.graveyard.clear();
    m.componentGraveyard.clear();
    m.sceneGraveyard.clear();
}

void SceneManager::Bury(std::unique_ptr<GameObject> go) {
    M().Bury(std::move(go));
}

void SceneManager::BuryComponent(std::unique_ptr<Component> c) {
    M().BuryComponent(std::move(c));
}

const std::vector<std::string>& SceneManager::LastErrors() {
    return M().lastErrors;
}

void AwakenObjects(const std::vector<GameObject*>& objects) {
    TouchHierarchy();
    // Marks the whole batch first, inactive objects included, so an Awake that reaches a later
    // object finds it already woken.
    for (GameObject* go : objects) go->woken = true;
    for (GameObject* go : objects) {
        // Tested at each object's turn, because an earlier Awake may have destroyed or deactivated
        // it. Components skipped here keep awoken false.
        if (!go->IsAlive() || !go->activeInHierarchy()) continue;
        // Goes by index and rereads the size, since an Awake may add components and reallocate the
        // vector.
        for (size_t i = 0; i < go->components().size(); ++i) {
            Component* c = go->components()[i].get();
            if (!c->IsAlive() || c->awoken) continue;
            // Set before the call, so waking that re-enters during Awake does not run it twice.
            c->awoken = true;
            c->Awake();
            // Everything is tested again because Awake may have destroyed or disabled the
            // component or deactivated its object. enabledCalled guards against a second OnEnable
            // if one has already been delivered. For components A and B the order is A.Awake,
            // A.OnEnable, B.Awake, B.OnEnable.
            if (c->IsAlive() && c->enabled() && !c->enabledCalled && go->activeInHierarchy()) {
                c->enabledCalled = true;
                c->OnEnable();
            }
        }
    }
}

}  // namespace openhouse
