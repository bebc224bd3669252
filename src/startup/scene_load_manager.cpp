// The boot: once-per-process objects, the environment load and its combined progress.
#include "startup/scene_load_manager.h"

#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/data_folder.h"
#include "platform/services/trace.h"
#include "presentation/singleton.h"

namespace openhouse {

OPENHOUSE_REGISTER(SceneLoadManager, Component) {
    r.Field("singleLoadSceneObjects", &SceneLoadManager::singleLoadSceneObjects);
    r.Operation("RestartLevel", &SceneLoadManager::RestartLevel);
}

namespace {
// The scene that holds the level; the boot loads it first.
const char* const kEnvironmentScene = "SampleScene";
constexpr int32_t kBootSceneIndex = 0;

// The newest loaded scene of that name: a reload of the same scene is built after the old.
Scene* NewestSceneNamed(const std::string& name) {
    const auto& scenes = SceneManager::LoadedScenes();
    for (auto it = scenes.rbegin(); it != scenes.rend(); ++it)
        if ((*it)->name() == name) return it->get();
    return nullptr;
}
}  // namespace

SceneLoadManager* SceneLoadManager::Instance() {
    return Singleton<SceneLoadManager>::Get();
}

void SceneLoadManager::ResetClassState() {
    HasExisted = false;
    environmentLoaded = false;
    Singleton<SceneLoadManager>::Set(nullptr);
}

void SceneLoadManager::Awake() {
    firebaseTimerDelay = 0;
    if (!HasExisted) {
        for (const Handle<Prefab>& t : singleLoadSceneObjects)
            if (const Prefab* prefab = t.Get()) Instantiate(*prefab);
    }
    // A second manager removes itself; it must not start a second environment load either.
    if (!Singleton<SceneLoadManager>::Register(this)) return;
    HasExisted = true;
    // The level's files may still be on their way (the web page): its load waits for them.
    if (DataFolder::Ready())
        LoadEnvironment(kEnvironmentScene);
    else
        waitingForData_ = true;
}

void SceneLoadManager::LoadEnvironment(const std::string& sceneName) {
    const bool previousStillLoading =
        !currentLoadList.empty() && currentLoadList.back() && !currentLoadList.back()->isDone;
    // A load still running is overtaken: it is never built, so two level scenes never run
    // side by side (their managers would fight over the singletons). Its scene is not there
    // to unload.
    if (previousStillLoading) {
        currentLoadList.back()->allowSceneActivation = false;
    } else if (!currentEnvironmentScene.empty() &&
               SceneManager::GetSceneByName(currentEnvironmentScene)) {
        environmentUnload_ = SceneManager::UnloadSceneAsync(currentEnvironmentScene);
    }
    AsyncOperation* op = SceneManager::LoadSceneAsync(sceneName);
    if (!op) return;  // an unknown scene: logged, and the current one stays current
    if (environmentUnload_ && !environmentUnload_->isDone) {
        op->allowSceneActivation = false;
        waitingForUnload_ = op;
    }
    op->completed.AddListener(this, &SceneLoadManager::OnEnvironmentLoaded);
    currentLoadList.push_back(op);
    currentEnvironmentScene = sceneName;
    environmentLoaded = false;
}

void SceneLoadManager::OnEnvironmentLoaded(AsyncOperation* op) {
    Trace::Write("boot", {{"step", "loaded"}, {"scene", op->sceneName}});
    if (op->failed) {
        Log::Error("Environment \"" + op->sceneName + "\" did not load");
        return;
    }
    // Only the latest load activates its scene and counts as the loaded environment; an
    // earlier one that got built all the same is not kept.
    if (currentLoadList.empty() || currentLoadList.back().Get() != op) {
        SceneManager::UnloadSceneAsync(op->sceneName);
        return;
    }
    if (SceneManager::SetActiveScene(NewestSceneNamed(currentEnvironmentScene)))
        Trace::Write("boot", {{"step", "activated"}, {"scene", currentEnvironmentScene}});
    Log::Info("Environment Loaded!");
    environmentLoaded = true;
}

void SceneLoadManager::Update() {
    if (waitingForData_ && DataFolder::Ready()) {
        waitingForData_ = false;
        LoadEnvironment(kEnvironmentScene);
    }
    StepProgress(Time::deltaTime());
    // Once the progress is full it is not computed any more, so the load that waits for the
    // old environment to go is let through here.
    if (AsyncOperation* waiting = waitingForUnload_.Get();
        waiting && !(environmentUnload_ && !environmentUnload_->isDone)) {
        waiting->allowSceneActivation = true;
        waitingForUnload_.Reset();
    }
}

void SceneLoadManager::StepProgress(float frameSeconds) {
    firebaseTimerDelay -= frameSeconds;
    if (!(currentTotalLoadProgress < 1.0f)) return;
    if (waitingForData_) {
        // The download as the first part of the bar, never all of it: the level still loads.
        // A failed one leaves the bar where it stopped.
        if (DataFolder::Poll() == DataFolder::State::Arriving)
            currentTotalLoadProgress = kDataShare * DataFolder::Progress();
        return;
    }
    float total = firebaseTimerDelayMax;
    float sum = firebaseTimerDelayMax - firebaseTimerDelay;
    for (size_t i = 0; i < currentLoadList.size(); ++i) {
        AsyncOperation* op = currentLoadList[i].Get();
        total += 1.0f;
        sum += op ? op->progress : 1.0f;
        const bool overtaken = i + 1 < currentLoadList.size();
        // The new environment waits until the old one has gone, for the same reason.
        const bool oldStillThere = environmentUnload_ && !environmentUnload_->isDone;
        if (op && !overtaken && !oldStillThere && sum >= 0.9f && firebaseTimerDelay <= 0)
            op->allowSceneActivation = true;
    }
    currentTotalLoadProgress = total == 0 ? 0 : sum / total;
}

void SceneLoadManager::RestartLevel() {
    StartRoutine(Restart());
}

Routine SceneLoadManager::Restart() {
    Handle<AsyncOperation> unload;
    if (!currentEnvironmentScene.empty() && SceneManager::GetSceneByName(currentEnvironmentScene))
        unload = SceneManager::UnloadSceneAsync(currentEnvironmentScene);
    while (unload && !unload->isDone) co_await NextFrame{};
    currentEnvironmentScene.clear();
    SceneManager::UnloadUnusedAssets();
    SceneManager::LoadScene(kBootSceneIndex);
}

void SceneLoadManager::OnDestroy() {
    // The manager goes with the boot scene: when the loading bar's unload takes it, the boot
    // is over.
    if (AsyncOperation* unload = bootSceneUnload_.Get(); unload && !unload->isDone)
        Trace::Write("boot", {{"step", "boot scene unloaded"}, {"scene", unload->sceneName}});
}

}  // namespace openhouse
