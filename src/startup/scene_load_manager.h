// The boot scene's manager: makes the once-per-process objects, loads the environment scene
// additively and combines the loads into the progress the loading bar shows.
//
//   SceneLoadManager* m = SceneLoadManager::Instance();
//   float shown = m->currentTotalLoadProgress;      // about 0.8 at the start, 1 when done
//   m->RestartLevel();                              // back to the boot scene (a button)
//
// Lives in the boot scene ("Boot", build index 0) and goes when the loading bar unloads it.
// The progress starts from a timer term (4 plus the seconds since creation) over 4 plus one
// per load, so it begins near 0.8; it is not computed again once it has reached 1. While the
// data folder is still arriving (the web page), the environment load waits for it and the
// progress is the download's share of the bar, short of full. The level
// itself restarts by reloading the environment scene (the level controller); only
// RestartLevel runs the boot again, without the once-per-process objects.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"
#include "platform/scene/scene.h"

namespace openhouse {

class SceneLoadManager final : public Component {
    OPENHOUSE_TYPE(SceneLoadManager)
public:
    static SceneLoadManager* Instance();

    // Every environment load this manager started, in start order; never emptied.
    std::vector<Handle<AsyncOperation>> currentLoadList;
    std::vector<Handle<Prefab>> singleLoadSceneObjects;  // authored: made once per process
    float currentTotalLoadProgress = 0;
    std::string currentEnvironmentScene;    // the environment scene loaded last; empty: none
    static inline bool HasExisted = false;  // a manager has registered in this process
    static constexpr float firebaseTimerDelayMax = 4.0f;  // weight of the timer term
    float firebaseTimerDelay = 0;  // seconds; 0 at creation, falls by the frame time, unbounded
    static inline bool environmentLoaded = false;  // the last environment load has completed

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Unloads the current environment scene, if any, and loads sceneName additively.
    void LoadEnvironment(const std::string& sceneName);
    // Unloads the environment scene, then loads the boot scene in single mode.
    void RestartLevel();
    // One frame of the progress: the timer falls by frameSeconds, each load is permitted to
    // activate, and the combined progress is stored (until it has reached 1).
    void StepProgress(float frameSeconds);
    // The loading bar reports the boot scene's unload here, for the trace.
    void NoteBootSceneUnload(AsyncOperation* unload) { bootSceneUnload_ = unload; }
    // Process-wide flags back to a fresh start (tests that boot several times).
    static void ResetClassState();

private:
    void OnEnvironmentLoaded(AsyncOperation* op);
    Routine Restart();
    Handle<AsyncOperation> bootSceneUnload_;
    Handle<AsyncOperation> environmentUnload_;  // the old environment's, by LoadEnvironment
    Handle<AsyncOperation> waitingForUnload_;   // the new one's, until that unload is done
    bool waitingForData_ = false;  // the level's files are still arriving; no load started
    // Of the bar, what the data still arriving fills: about where a normal boot starts.
    static constexpr float kDataShare = 0.8f;
};

}  // namespace openhouse
