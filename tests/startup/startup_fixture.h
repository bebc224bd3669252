// The real game's data booted from its boot scene, with the start-up's process-wide flags
// back at their process-start values.
#pragma once

#include <functional>

#include "startup/load_screen_control.h"
#include "startup/scene_load_manager.h"
#include "startup/sdk_integration.h"
#include "support/engine_fixture.h"

namespace openhouse::testing {

inline void ResetStartupState() {
    SceneLoadManager::ResetClassState();
    LoadScreenControl::ResetClassState();
    SDKIntegration::ResetClassState();
}

struct StartupFixture {
    explicit StartupFixture(bool socialOffline = false) {
        ResetStartupState();
        f.options.socialOffline = socialOffline;
    }
    ~StartupFixture() { ResetStartupState(); }
    bool Boot() { return f.BootData(OPENHOUSE_SOURCE_DIR "/data"); }
    // Steps frames until done() holds; false if it did not within `most` frames.
    bool FramesUntil(const std::function<bool()>& done, int most = 600) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            f.Frames(1);
        }
        return done();
    }
    EngineFixture f{/*withSaveDir=*/true};
};

}  // namespace openhouse::testing
