/*
 * Checks which virtual camera is live and how a brain turns that camera into a view. Tests switch
 * cameras by enabling, disabling or reprioritising them; the brain takes up the change in its next
 * Tick, and only then do ActiveCamera, IsBlending and View reflect it. Blends advance by the time
 * handed to Tick, so a test can step through one exactly. LiveCamera and Main are static and look
 * across cameras and brains, which is why leftovers from an earlier case would disturb a later
 * one.
 */
#include "platform/scene/camera.h"

#include <gtest/gtest.h>

#include "platform/core/game_time.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

namespace openhouse {
namespace {

// Also used for rotations, by comparing the forward vectors they produce. That avoids comparing
// quaternions directly, where q and -q are the same rotation.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class CameraTest : public ::testing::Test {
protected:
    // A new camera is enabled at once, so the order of these calls decides ties in priority: the
    // last one made wins.
    VirtualCamera* MakeCamera(const char* name, int32_t priority, Vec3 position, float fov = 50) {
        GameObject* go = scene_.CreateObject(name);
        go->transform().localPosition = position;
        auto* cam = go->AddComponent<VirtualCamera>();
        cam->priority = priority;
        cam->fieldOfView = fov;
        return cam;
    }
    CameraBrain* MakeBrain(BlendStyle style, float duration) {
        auto* brain = scene_.CreateObject("Main Camera")->AddComponent<CameraBrain>();
        brain->defaultBlendStyle = style;
        brain->defaultBlendDuration = duration;
        return brain;
    }
    // Declared before scene_, so the scene and its cameras are destroyed while the engine still
    // exists.
    Engine engine_{EngineOptions{}};  // a fresh clock for every case
    Scene scene_{"camera_test", 0};
};

TEST_F(CameraTest, LiveCameraIsTheHighestPriorityWithTheLastEnabledWinningTies) {
    VirtualCamera* a = MakeCamera("A", 10, {});
    VirtualCamera* b = MakeCamera("B", 20, {});
    VirtualCamera* c = MakeCamera("C", 20, {});
    EXPECT_EQ(CameraBrain::LiveCamera(), c);
    c->SetEnabled(false);
    EXPECT_EQ(CameraBrain::LiveCamera(), b);
    c->SetEnabled(true);
    EXPECT_EQ(CameraBrain::LiveCamera(), c);
    // Switching the object off and on counts as a fresh enabling of its camera, just like
    // SetEnabled.
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);  // enabled again, so now the latest of the tie
    EXPECT_EQ(CameraBrain::LiveCamera(), b);
    // No enabling happens here, so the priority has to be read when LiveCamera is called, not
    // remembered from when the camera was enabled.
    a->priority = 30;
    EXPECT_EQ(CameraBrain::LiveCamera(), a);
    // A destroyed object's camera must drop out by the very next query, with no tick between.
    Destroy(a->gameObject());
    EXPECT_EQ(CameraBrain::LiveCamera(), b);
    b->SetEnabled(false);
    c->gameObject()->SetActive(false);
    EXPECT_EQ(CameraBrain::LiveCamera(), nullptr);
}

TEST_F(CameraTest, BlendStyleIsReadWhenTheBrainTakesTheChange) {
    struct Case {
        BlendStyle styleAtTick;
        bool blends;
    };
    for (const Case& c : {Case{BlendStyle::Cut, false}, Case{BlendStyle::EaseInOut, true}}) {
        // A scene for each case, so the cameras of the first are gone before the second asks for
        // the live one.
        Scene scene("blend_case", 0);
        GameObject* ago = scene.CreateObject("A");
        auto* a = ago->AddComponent<VirtualCamera>();
        GameObject* bgo = scene.CreateObject("B");
        bgo->transform().localPosition = {10, 0, 0};
        auto* b = bgo->AddComponent<VirtualCamera>();
        // B was made last and would win the tie, so it is switched off to let the first tick
        // settle on A.
        b->SetEnabled(false);
        auto* brain = scene.CreateObject("Brain")->AddComponent<CameraBrain>();
        brain->Tick(0.016f);
        EXPECT_EQ(brain->ActiveCamera(), a);
        // The director's pattern: change the style and the cameras during the frame.
        brain->defaultBlendStyle =
            c.styleAtTick == BlendStyle::Cut ? BlendStyle::EaseInOut : BlendStyle::Cut;
        // At this moment the style is the opposite of the one under test. A brain that fixed the
        // style when the cameras switched would fail both cases.
        b->SetEnabled(true);
        a->SetEnabled(false);
        brain->defaultBlendStyle = c.styleAtTick;
        brain->Tick(0.016f);
        EXPECT_EQ(brain->ActiveCamera(), b);
        EXPECT_EQ(brain->IsBlending(), c.blends);
        // The first frame of a blend still shows A at x = 0, while a cut shows B at x = 10
        // straight away.
        ExpectNear(brain->View().position, c.blends ? Vec3{0, 0, 0} : Vec3{10, 0, 0});
    }
}

TEST_F(CameraTest, LeavingACutFromCameraCutsWhateverTheDefault) {
    VirtualCamera* room = MakeCamera("Room", 10, {0, 0, 0});
    VirtualCamera* street = MakeCamera("Street", 10, {50, 0, 0});
    VirtualCamera* house = MakeCamera("House", 10, {60, 0, 0});
    street->SetEnabled(false);
    house->SetEnabled(false);
    CameraBrain* brain = MakeBrain(BlendStyle::EaseInOut, 2);
    // The default is a two-second blend, so only this list can explain a cut when the room camera
    // is left.
    brain->cutFrom = {room};
    brain->Tick(0.016f);
    street->SetEnabled(true);
    room->SetEnabled(false);
    brain->Tick(0.016f);
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(brain->View().position, {50, 0, 0});
    // Other changes keep the default blend.
    house->SetEnabled(true);
    // Street is not in cutFrom, so leaving it blends. The list is about the camera being left, not
    // the one being entered.
    street->SetEnabled(false);
    brain->Tick(0.016f);
    EXPECT_TRUE(brain->IsBlending());
}

TEST_F(CameraTest, EaseInOutBlendsPositionRotationAndFieldOfViewInGameTime) {
    VirtualCamera* a = MakeCamera("A", 10, {0, 0, 0}, 40);
    VirtualCamera* b = MakeCamera("B", 10, {10, 0, 0}, 60);
    b->gameObject()->transform().localRotation = Quat::Euler(0, 90, 0);
    b->SetEnabled(false);
    CameraBrain* brain = MakeBrain(BlendStyle::EaseInOut, 2);
    brain->Tick(0.016f);
    EXPECT_EQ(brain->ActiveCamera(), a);
    EXPECT_EQ(brain->View().fieldOfViewDeg, 40);

    b->SetEnabled(true);
    brain->Tick(0.016f);  // the change frame still shows where the blend starts
    EXPECT_TRUE(brain->IsBlending());
    ExpectNear(brain->View().position, {0, 0, 0});

    // The blend stands at 0 after the change frame: if that frame's 0.016 s had counted, the
    // position would miss 5 by more than the tolerance.
    Time::Advance(1.0f);  // half the duration: smoothstep(0.5) is 0.5
    brain->Tick(Time::deltaTime());
    ExpectNear(brain->View().position, {5, 0, 0});
    EXPECT_NEAR(brain->View().fieldOfViewDeg, 50, 1e-4f);
    // Halfway between a yaw of 0 and one of 90 degrees is 45.
    ExpectNear(brain->View().rotation * Vec3::Forward(), Quat::Euler(0, 45, 0) * Vec3::Forward());

    // With the scale at 0, five seconds of real time give a delta of 0, so the blend must hold its
    // place rather than finish.
    Time::SetTimeScale(0);
    Time::Advance(5.0f);
    brain->Tick(Time::deltaTime());
    EXPECT_TRUE(brain->IsBlending());
    ExpectNear(brain->View().position, {5, 0, 0});

    Time::SetTimeScale(1);
    // 1.5 of 2 seconds is t = 0.75, and 3t² - 2t³ = 1.6875 - 0.84375 = 0.84375, which puts x at
    // 8.4375 of 10.
    Time::Advance(0.5f);  // three quarters: 0.84375
    brain->Tick(Time::deltaTime());
    ExpectNear(brain->View().position, {8.4375f, 0, 0});
    // Reaches the full two seconds, where the blend has to end and the view must equal camera B,
    // with the field of view compared exactly.
    Time::Advance(0.5f);
    brain->Tick(Time::deltaTime());
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(brain->View().position, {10, 0, 0});
    EXPECT_EQ(brain->View().fieldOfViewDeg, 60);
}

TEST_F(CameraTest, ChangeDuringABlendStartsFromTheBlendedPose) {
    VirtualCamera* a = MakeCamera("A", 10, {0, 0, 0});
    VirtualCamera* b = MakeCamera("B", 20, {10, 0, 0});
    b->SetEnabled(false);
    CameraBrain* brain = MakeBrain(BlendStyle::EaseInOut, 2);
    brain->Tick(0.016f);
    b->SetEnabled(true);
    brain->Tick(0.016f);
    // Ticks with a plain number and leaves the game clock alone: the brain goes by the delta it is
    // given.
    brain->Tick(1.0f);
    ExpectNear(brain->View().position, {5, 0, 0});
    b->SetEnabled(false);  // back to A halfway
    brain->Tick(0.016f);
    EXPECT_EQ(brain->ActiveCamera(), a);
    // Had the new blend started from B's own pose, the view would jump to 10 here.
    ExpectNear(brain->View().position, {5, 0, 0});
    brain->Tick(1.0f);
    // One second into a fresh two-second blend from 5 to 0 gives 2.5, so the return takes the full
    // duration again.
    ExpectNear(brain->View().position, {2.5f, 0, 0});
}

TEST_F(CameraTest, FollowAddsTheWorldOffsetAndLookAtTurnsTowardsTheTarget) {
    GameObject* truck = scene_.CreateObject("Truck");
    truck->transform().localPosition = {1, 2, 3};
    VirtualCamera* cam = MakeCamera("Chase", 10, {50, 50, 50}, 35);
    cam->follow = truck;
    cam->followOffset = {0, 5, -10};
    // Pose() works directly on the camera, with no brain or tick. The truck at (1, 2, 3) plus the
    // offset gives (1, 7, -7), and the camera's own (50, 50, 50) is ignored.
    CameraPose pose = cam->Pose();
    ExpectNear(pose.position, {1, 7, -7});
    ExpectNear(pose.rotation * Vec3::Forward(), Vec3::Forward());  // own rotation kept

    cam->lookAt = truck;
    pose = cam->Pose();
    // The aim starts from the followed position: (1, 2, 3) - (1, 7, -7) = (0, -5, 10).
    ExpectNear(pose.rotation * Vec3::Forward(), Vec3{0, -5, 10}.Normalized());

    // Without follow the camera stays where its object is but still aims.
    cam->follow.Reset();
    pose = cam->Pose();
    ExpectNear(pose.position, {50, 50, 50});
    // Now it starts from the object's own position: (1, 2, 3) - (50, 50, 50) = (-49, -48, -47).
    ExpectNear(pose.rotation * Vec3::Forward(), Vec3{-49, -48, -47}.Normalized());

    // Moving the target after the camera was set up shows that the aim is worked out anew: (0, 0,
    // 100) - (50, 50, 50) = (-50, -50, 50).
    truck->transform().localPosition = {0, 0, 100};
    CameraBrain* brain = MakeBrain(BlendStyle::Cut, 2);
    brain->Tick(0.016f);
    EXPECT_EQ(brain->View().fieldOfViewDeg, 35);
    ExpectNear(brain->View().rotation * Vec3::Forward(), Vec3{-50, -50, 50}.Normalized());
}

TEST_F(CameraTest, MainIsTheFirstActiveBrainAndTheViewCarriesItsSky) {
    CameraBrain* first = MakeBrain(BlendStyle::Cut, 1);
    CameraBrain* second = MakeBrain(BlendStyle::Cut, 1);
    EXPECT_EQ(CameraBrain::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(CameraBrain::Main(), second);
    // Sky and far clip are settings of the brain, not of a virtual camera, so they must reach the
    // view even when no camera exists.
    second->skyTop = {0.1f, 0.2f, 0.3f, 1};
    second->farClip = 80;
    second->gameObject()->transform().localPosition = {0, 3, -4};
    // Before any camera, the brain shows from its own object.
    second->Tick(0.016f);
    EXPECT_EQ(second->View().skyTop, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(second->View().farClip, 80);
    ExpectNear(second->View().position, {0, 3, -4});
}

TEST(CameraRegistry, BrainFieldsAndBlendStylesAreAuthored) {
    const TypeInfo& brain = CameraBrain::StaticType();
    // Fields are looked up by their text names, so renaming one in the registration fails here
    // even if the C++ member keeps its name.
    const FieldInfo* style = brain.FindField("defaultBlendStyle");
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->enumInfo, nullptr);
    int32_t value = -1;
    EXPECT_TRUE(style->enumInfo->ValueOf("EaseInOut", value));
    EXPECT_EQ(value, static_cast<int32_t>(BlendStyle::EaseInOut));
    EXPECT_NE(brain.FindField("defaultBlendDuration"), nullptr);
    const TypeInfo& cam = VirtualCamera::StaticType();
    for (const char* f : {"priority", "fieldOfView", "follow", "lookAt", "followOffset"})
        EXPECT_NE(cam.FindField(f), nullptr) << f;
    // The target must be registered as a reference to an object, not as a plain value.
    EXPECT_EQ(cam.FindField("follow")->kind, FieldKind::ObjectRef);
}

}  // namespace
}  // namespace openhouse
