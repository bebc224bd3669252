// The loading bar's fill and the end of the boot.
#include "startup/load_screen_control.h"

#include <algorithm>

#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"
#include "platform/scene/scene.h"
#include "platform/services/data_folder.h"
#include "startup/scene_load_manager.h"

namespace openhouse {

OPENHOUSE_REGISTER(LoadScreenControl, Component) {
    r.Field("fillBarImage", &LoadScreenControl::fillBarImage).Required();
}

namespace {
constexpr int32_t kBootSceneIndex = 0;
// Bar-widths per second the shown value may move.
constexpr float kFillSpeed = 2.0f;
}  // namespace

void LoadScreenControl::ResetClassState() {
    FistLoad = true;
    GameLoaded = false;
}

void LoadScreenControl::Awake() {
    GameLoaded = false;
}

void LoadScreenControl::Start() {
    currentDisplayProgress = 0;
    targetDisplayProgress = 0;
    // One bar from the start: where the page's own loading screen stopped, this one goes on.
    if (UISlider* bar = fillBarImage.Get()) bar->fillStart = DataFolder::ShownBeforeStart();
    ShowProgress();
}

void LoadScreenControl::Update() {
    StepDisplay(Time::deltaTime());
}

void LoadScreenControl::ShowProgress() {
    if (UISlider* bar = fillBarImage.Get()) bar->SetValue(currentDisplayProgress);
}

void LoadScreenControl::StepDisplay(float frameSeconds) {
    SceneLoadManager* manager = SceneLoadManager::Instance();
    if (!manager) return;
    if (waitingForEnvironment_) {
        if (SceneLoadManager::environmentLoaded) Finish(*manager);
        return;
    }
    targetDisplayProgress = manager->currentTotalLoadProgress;
    if (currentDisplayProgress == targetDisplayProgress) return;
    const float step = kFillSpeed * frameSeconds;
    if (currentDisplayProgress < targetDisplayProgress) {
        currentDisplayProgress = std::min(currentDisplayProgress + step, targetDisplayProgress);
    } else {
        currentDisplayProgress = std::max(currentDisplayProgress - step, targetDisplayProgress);
    }
    ShowProgress();
    if (currentDisplayProgress < 1.0f) return;
    // The timer term fills the bar after a second whatever the load has done, so a full bar
    // also waits for the environment: the splash never leaves the player an empty window.
    if (SceneLoadManager::environmentLoaded) {
        Finish(*manager);
    } else {
        waitingForEnvironment_ = true;
    }
}

void LoadScreenControl::Finish(SceneLoadManager& manager) {
    GameLoaded = true;
    FistLoad = false;
    manager.NoteBootSceneUnload(SceneManager::UnloadSceneAsync(kBootSceneIndex));
    Destroy(gameObject());
}

}  // namespace openhouse
