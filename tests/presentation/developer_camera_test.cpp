// The developer overlay's free camera, in the game's own scene on the headless loop.
#include "presentation/developer_camera.h"

#include <gtest/gtest.h>

#include "platform/engine/debug_view.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

using testing::EngineFixture;

// Boots the game's own data, presses F2 through injected input, and reads the outcome back from
// the camera brain, the cursor state and the component. SetUp leaves dev_ pointing at a component
// inside the engine that f_ runs. Both tests note the live camera's name first, so getting the
// view back is judged against whichever camera the level had live. One test keeps the overlay
// closed, the other opens it before the first press.
class DeveloperCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.BootData(OPENHOUSE_SOURCE_DIR "/data"));
        f_.Frames(60);
        GameObject* go = SceneManager::GetActiveScene()->FindObjectById("developerCamera");
        ASSERT_NE(go, nullptr);
        dev_ = go->GetComponent<DeveloperCamera>();
        ASSERT_NE(dev_, nullptr);
    }
    // The key is down for one frame and up for the next, so a second call is a fresh press and not
    // one long hold.
    void PressF2() {
        Input::InjectKey(Key::F2, true);
        f_.Frames(1);
        Input::InjectKey(Key::F2, false);
        f_.Frames(1);
    }
    static std::string LiveCameraName() {
        VirtualCamera* live = CameraBrain::LiveCamera();
        return live ? live->gameObject()->name : "";
    }

    EngineFixture f_;
    DeveloperCamera* dev_ = nullptr;
};

TEST_F(DeveloperCameraTest, F2CountsOnlyWithTheOverlayOpen) {
    const std::string level = LiveCameraName();
    PressF2();
    EXPECT_FALSE(dev_->IsFlying());
    EXPECT_EQ(LiveCameraName(), level);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::None);
}

TEST_F(DeveloperCameraTest, FliesFromTheLiveViewAndGivesTheLevelsCamerasBack) {
    const std::string level = LiveCameraName();
    CameraBrain* brain = CameraBrain::Main();
    ASSERT_NE(brain, nullptr);
    // Taken before the overlay opens: the starting position, the starting direction and the later
    // turn are all measured against this pose.
    const CameraPose before = brain->CurrentPose();

    DebugView::SetOverlayOpen(true);
    PressF2();
    ASSERT_TRUE(dev_->IsFlying());
    EXPECT_EQ(LiveCameraName(), "Free Camera");
    // It starts where the view was, so turning it on moves nothing.
    EXPECT_LT(Distance(brain->CurrentPose().position, before.position), 1e-3f);
    const Vec3 forwardBefore = before.rotation * Vec3::Forward();
    // The dot product of two unit vectors is the cosine of their angle, so 0.999 allows about 2.6
    // degrees.
    EXPECT_GT(Dot(brain->CurrentPose().rotation * Vec3::Forward(), forwardBefore), 0.999f);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::CursorVisible());

    // The mouse turns it; W flies it the way it looks.
    for (int i = 0; i < 10; ++i) {
        Input::InjectMouseDelta({40, 0});
        f_.Frames(1);
    }
    const Vec3 forward = brain->CurrentPose().rotation * Vec3::Forward();
    // Below 0.99 means a turn of more than about 8 degrees from the first view.
    EXPECT_LT(Dot(forward, forwardBefore), 0.99f) << "turned";
    // Read after the turn, so that only the flight counts as movement.
    const Vec3 from = brain->CurrentPose().position;
    Input::InjectKey(Key::W, true);
    f_.Seconds(1);
    Input::InjectKey(Key::W, false);
    const Vec3 moved = brain->CurrentPose().position - from;
    EXPECT_GT(moved.Length(), 1.0f);
    EXPECT_GT(Dot(moved.Normalized(), brain->CurrentPose().rotation * Vec3::Forward()), 0.95f);

    PressF2();
    EXPECT_FALSE(dev_->IsFlying());
    EXPECT_EQ(LiveCameraName(), level);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::None);
    EXPECT_TRUE(Input::CursorVisible());
    EXPECT_NE(f_.engine->DebugSummary().find("free camera (F2): off"), std::string::npos);
}

}  // namespace
}  // namespace openhouse
