// The camera director: table switching, cuts, one-off durations and the blend restore.
#include "presentation/camera_control.h"

#include <gtest/gtest.h>

#include "platform/scene/camera.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Builds a small scene with named cameras and one director whose table each test chooses. Tests
// read the brain's blend settings directly, because a request changes those for a while and a
// routine later puts them back.
class CameraDirector : public ::testing::Test {
protected:
    VirtualCamera* Cam(const char* name) {
        return f.CodeScene().CreateObject(name)->AddComponent<VirtualCamera>();
    }
    // The director wakes on a fresh object whose brain and table are set first, as a loaded
    // scene would have them.
    CameraControl* MakeDirector(std::vector<CameraDetails> table) {
        GameObject* go = f.CodeScene().CreateObject("director", nullptr, /*woken=*/false);
        brain = go->AddComponent<CameraBrain>();
        brain->defaultBlendStyle = BlendStyle::EaseInOut;
        brain->defaultBlendDuration = 1.5f;
        auto* cc = static_cast<CameraControl*>(go->AddComponent<CameraControl>());
        cc->allDetails = std::move(table);
        // Must come after the brain and the table are filled in: waking performs the first switch
        // to InGame and takes the brain's 1.5 seconds as the default duration.
        AwakenObjects({go});
        return cc;
    }
    CameraDetails Entry(CameraState s, VirtualCamera* c) {
        CameraDetails d;
        d.associatedCameraState = s;
        d.camera = c;
        return d;
    }
    testing::EngineFixture f;
    CameraBrain* brain = nullptr;
};

// Waking alone requests InGame as a cut, so the log line, the enabled cameras and the Cut style
// are checked before any frame runs. The style returns only after the brain has used it; restoring
// it earlier would turn the cut into a blend.
TEST_F(CameraDirector, CreationCutsToInGameAndRestoresEaseInOut) {
    VirtualCamera* inGame = Cam("inGame");
    VirtualCamera* realtor = Cam("realtor");
    CameraControl* cc =
        MakeDirector({Entry(CameraState::InGame, inGame), Entry(CameraState::Realtor, realtor)});
    EXPECT_TRUE(f.Logged("Transition Camera: InGame"));
    EXPECT_TRUE(inGame->enabled());
    EXPECT_FALSE(realtor->enabled());
    EXPECT_EQ(brain->defaultBlendStyle, BlendStyle::Cut);
    f.Frames(1);  // the brain takes the cut, then the end of the frame restores the style
    EXPECT_EQ(brain->defaultBlendStyle, BlendStyle::EaseInOut);
    EXPECT_FLOAT_EQ(cc->defaultTransitionDuration, 1.5f);
}

// A switch goes through the whole table, enabling each entry of the requested state and disabling
// the rest, so one state may own several cameras. Creation had enabled the InGame camera, which
// must now go off.
TEST_F(CameraDirector, SameStateEntriesSwitchTogether) {
    VirtualCamera* a = Cam("a");
    VirtualCamera* b = Cam("b");
    VirtualCamera* other = Cam("other");
    CameraControl* cc = MakeDirector({Entry(CameraState::Design, a), Entry(CameraState::Design, b),
                                      Entry(CameraState::InGame, other)});
    cc->SetCameraState(CameraState::Design, false);
    EXPECT_TRUE(a->enabled());
    EXPECT_TRUE(b->enabled());
    EXPECT_FALSE(other->enabled());
    EXPECT_TRUE(f.Logged("Transition Camera: Design"));
}

TEST_F(CameraDirector, FocusReplacesTheStateCameraAndLeavesTheOldOneAlone) {
    VirtualCamera* design = Cam("design");
    VirtualCamera* slot = Cam("slot");
    CameraControl* cc = MakeDirector({Entry(CameraState::Design, design)});
    cc->SetCameraFocus(CameraState::Design, slot);
    EXPECT_EQ(cc->GetCamera(CameraState::Design), slot);
    // Enabled by hand so that the check below can tell a camera left alone from one the switch
    // turned off.
    design->SetEnabled(true);
    cc->SetCameraState(CameraState::Design, true);
    EXPECT_TRUE(slot->enabled());
    EXPECT_TRUE(design->enabled());  // no longer in the table: its owner decides
    // A state without an entry gets one appended.
    cc->SetCameraFocus(CameraState::PreGame, design);
    EXPECT_EQ(cc->GetCamera(CameraState::PreGame), design);
    // Looking up a state with no entry returns null, so callers must check the result.
    EXPECT_EQ(cc->GetCamera(CameraState::FailGame), nullptr);
}

// The restore waits for the default 1.5 seconds, not for the custom 0.25. The duration is still
// 0.25 after 1.4 seconds and is back to 1.5 after 1.4 + 0.2 = 1.6.
TEST_F(CameraDirector, CustomDurationHoldsUntilTheDefaultTimeHasPassed) {
    CameraControl* cc = MakeDirector({Entry(CameraState::InGame, Cam("c"))});
    f.Seconds(2);  // the creation cut's restore has finished
    cc->SetCameraState(CameraState::InGame, false, 0.25f);
    EXPECT_FLOAT_EQ(brain->defaultBlendDuration, 0.25f);
    f.Seconds(1.4);
    EXPECT_FLOAT_EQ(brain->defaultBlendDuration, 0.25f);
    EXPECT_EQ(brain->defaultBlendStyle, BlendStyle::EaseInOut);
    f.Seconds(0.2);
    EXPECT_FLOAT_EQ(brain->defaultBlendDuration, 1.5f);
    // Zero means that no restore is pending.
    EXPECT_EQ(cc->cameraTransitionRoutine, 0u);
}

// A second cut stops the first restore and starts its own, so the routine id changes and only the
// newer one runs. With both alive, the older could put the style back on its own schedule.
TEST_F(CameraDirector, TwoCutsInAFrameLeaveOneRestore) {
    CameraControl* cc = MakeDirector({Entry(CameraState::InGame, Cam("c"))});
    f.Seconds(2);
    cc->SetCameraState(CameraState::InGame, true);
    uint64_t first = cc->cameraTransitionRoutine;
    cc->SetCameraState(CameraState::InGame, true);
    EXPECT_NE(cc->cameraTransitionRoutine, first);
    EXPECT_FALSE(RoutineScheduler::Current()->IsRunning(first));
    EXPECT_TRUE(RoutineScheduler::Current()->IsRunning(cc->cameraTransitionRoutine));
}

// A request with neither a cut nor a custom duration changes no blend settings, so it starts no
// restore and must not cancel the pending one. If it did, the 0.5 second duration would stay on
// the brain.
TEST_F(CameraDirector, PlainRequestLeavesARunningRestoreAlone) {
    CameraControl* cc = MakeDirector({Entry(CameraState::InGame, Cam("c"))});
    f.Seconds(2);
    cc->SetCameraState(CameraState::InGame, false, 0.5f);
    uint64_t restore = cc->cameraTransitionRoutine;
    cc->SetCameraState(CameraState::InGame, false);
    EXPECT_EQ(cc->cameraTransitionRoutine, restore);
    // Longer than the default 1.5 seconds, so the restore from the first request has ended.
    f.Seconds(1.6);
    EXPECT_FLOAT_EQ(brain->defaultBlendDuration, 1.5f);
}

// Follow and look-at are set on the InGame, PreGame and EndGame cameras found through the table.
// The Design camera is in the table too and keeps a null follow target.
TEST_F(CameraDirector, AttachToTruckPointsTheOverviewCameras) {
    VirtualCamera* inGame = Cam("inGame");
    VirtualCamera* pre = Cam("pre");
    VirtualCamera* end = Cam("end");
    VirtualCamera* design = Cam("design");
    CameraControl* cc =
        MakeDirector({Entry(CameraState::InGame, inGame), Entry(CameraState::PreGame, pre),
                      Entry(CameraState::EndGame, end), Entry(CameraState::Design, design)});
    GameObject* truck = f.CodeScene().CreateObject("truck");
    cc->AttachToTruck(truck);
    for (VirtualCamera* c : {inGame, pre, end}) {
        EXPECT_EQ(c->follow.Get(), truck);
        EXPECT_EQ(c->lookAt.Get(), truck);
    }
    EXPECT_EQ(design->follow.Get(), nullptr);
}

}  // namespace
}  // namespace openhouse
