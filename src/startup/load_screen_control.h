// The loading screen's bar: follows the boot manager's progress and ends the boot when full.
//
//   "LoadScreenControl": { "fillBarImage": { "object": "bar" } }   // on the splash's root
//
// The bar moves toward SceneLoadManager::currentTotalLoadProgress by at most two bar-widths a
// second (so filling from empty takes at least half a second) and never passes it. Once it
// is full and the environment scene is there, the boot scene starts unloading and the
// component's own object (the splash) is removed. FistLoad and GameLoaded are status flags
// for other components; nothing here depends on them.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class SceneLoadManager;

class LoadScreenControl final : public Component {
    OPENHOUSE_TYPE(LoadScreenControl)
public:
    Handle<UISlider> fillBarImage;  // authored: the bar, 0 to 1
    float currentDisplayProgress = 0;
    float targetDisplayProgress = 0;
    static inline bool FistLoad = true;     // until the first loading bar has completed
    static inline bool GameLoaded = false;  // a loading bar has completed since the last began

    void Awake() override;
    void Start() override;
    void Update() override;
    // One frame of the bar: toward the manager's progress by at most 2 x frameSeconds.
    void StepDisplay(float frameSeconds);
    static void ResetClassState();  // tests that boot several times

private:
    void ShowProgress();
    void Finish(SceneLoadManager& manager);
    bool waitingForEnvironment_ = false;  // full, but the environment is not there yet
};

}  // namespace openhouse
