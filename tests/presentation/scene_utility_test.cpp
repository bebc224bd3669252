// Billboard, ResetPosition, blendshapes and MouseLook on the headless loop.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/game_time.h"
#include "platform/scene/camera.h"
#include "platform/scene/skinned_mesh_renderer.h"
#include "platform/services/input.h"
#include "presentation/billboard.h"
#include "presentation/blendshapes.h"
#include "presentation/mouse_look.h"
#include "presentation/reset_position.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

using testing::EngineFixture;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The angle between two rotations, degrees.
float AngleBetween(Quat a, Quat b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(1.0f, d)) * kRadToDeg;
}

// ---------------------------------------------------------------------------------------------
// Billboard

TEST(Billboard, PointsItsForwardAxisAtTheMainCameraWithWorldDownAsTheHint) {
    EngineFixture f;
    Scene& s = f.CodeScene();
    GameObject* cam = s.CreateObject("Camera");
    cam->transform().localPosition = {4, 3, -6};
    cam->AddComponent<VirtualCamera>();
    s.CreateObject("Main Camera")->AddComponent<CameraBrain>();
    GameObject* card = s.CreateObject("Card");
    card->transform().localPosition = {1, 2, 3};
    card->AddComponent<Billboard>();

    f.Frames(3);
    const Vec3 toCamera = (Vec3{4, 3, -6} - Vec3{1, 2, 3}).Normalized();
    ExpectNear(card->Rotation() * Vec3::Forward(), toCamera);
    // The up hint is world down: the card's own up is down, as square to forward as it goes.
    const Vec3 down = Vec3{0, -1, 0};
    const Vec3 wantUp = (down - toCamera * Dot(down, toCamera)).Normalized();
    ExpectNear(card->Rotation() * Vec3::Up(), wantUp);

    // It follows the camera as it moves.
    cam->transform().localPosition = {-5, 1, 3};
    f.Frames(2);
    ExpectNear(card->Rotation() * Vec3::Forward(), (Vec3{-5, 1, 3} - Vec3{1, 2, 3}).Normalized());
}

TEST(Billboard, WithoutAMainCameraItNeverTurns) {
    EngineFixture f;
    Scene& s = f.CodeScene();
    GameObject* cam = s.CreateObject("Camera");
    cam->transform().localPosition = {4, 3, -6};
    cam->AddComponent<VirtualCamera>();
    GameObject* card = s.CreateObject("Card");
    const Quat authored = Quat::Euler(10, 20, 30);
    card->transform().localRotation = authored;
    auto* billboard = card->AddComponent<Billboard>();
    // A brain that arrives after the card's creation is not its main camera.
    s.CreateObject("Late Camera")->AddComponent<CameraBrain>();

    f.Frames(5);
    EXPECT_FALSE(billboard->mainCamera);
    EXPECT_EQ(card->transform().localRotation, authored);
}

// ---------------------------------------------------------------------------------------------
// ResetPosition

TEST(ResetPosition, WithTheDefaultDistanceAnObjectGoesBackFromFiveUnitsButNotFromFourPointNine) {
    struct Case {
        float away;
        bool reset;
    } cases[] = {{4.9f, false}, {5.0f, true}, {7.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        EngineFixture f;
        GameObject* cloud = f.CodeScene().CreateObject("Cloud");
        cloud->transform().localPosition = {2, 10, -3};
        auto* reset = cloud->AddComponent<ResetPosition>();
        EXPECT_FLOAT_EQ(reset->distanceToReset, 5.0f);
        f.Frames(1);
        ExpectNear(reset->startPosition, {2, 10, -3});

        const Vec3 drifted{2 + c.away, 10, -3};
        cloud->SetPosition(drifted);
        f.Frames(1);
        ExpectNear(cloud->Position(), c.reset ? Vec3{2, 10, -3} : drifted);
    }
}

TEST(ResetPosition, TheStartIsTheWorldPositionBeforeTheFirstFrame) {
    EngineFixture f;
    Scene& s = f.CodeScene();
    GameObject* parent = s.CreateObject("Wind");
    parent->transform().localPosition = {100, 0, 0};
    GameObject* cloud = s.CreateObject("Cloud");
    cloud->SetParent(parent, false);
    cloud->transform().localPosition = {0, 20, 0};
    auto* reset = cloud->AddComponent<ResetPosition>();
    reset->distanceToReset = 30;  // authored
    f.Frames(1);
    ExpectNear(reset->startPosition, {100, 20, 0});
    parent->transform().localPosition = {135, 0, 0};
    f.Frames(1);
    ExpectNear(cloud->Position(), {100, 20, 0});
}

// ---------------------------------------------------------------------------------------------
// blendshapes

std::unique_ptr<BlendShapeMesh> TwoShapeMesh() {
    auto mesh = std::make_unique<BlendShapeMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->triangles = {0, 2, 1};
    mesh->shapes = {{"Smile", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
                    {"Frown", {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}}}};
    return mesh;
}

TEST(Blendshapes, SetsItsWeightEveryFrame) {
    EngineFixture f;
    auto mesh = TwoShapeMesh();
    GameObject* mouth = f.CodeScene().CreateObject("Mouth");
    auto* renderer = mouth->AddComponent<SkinnedMeshRenderer>();
    renderer->mesh = mesh.get();
    auto* smile = mouth->AddComponent<blendshapes>();
    smile->intTarget = 1;
    smile->value = 40;

    f.Frames(1);
    EXPECT_EQ(smile->skinMR.Get(), renderer);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 40);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 0);
    // Whatever else wrote the weight, the next frame has the component's value again.
    renderer->SetBlendShapeWeight(1, 90);
    f.Frames(1);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 40);
    smile->value = 75;
    f.Frames(1);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 75);
    // The weight moves the drawn vertices: three quarters of the frown's -1.
    ExpectNear(renderer->Geometry()->vertices[2].position, {0, 1 - 0.75f, 0});
}

TEST(Blendshapes, WithoutARendererItSaysSoOnceAndDoesNothing) {
    EngineFixture f;
    GameObject* mouth = f.CodeScene().CreateObject("Mouth");
    mouth->AddComponent<blendshapes>();
    f.Frames(3);
    EXPECT_EQ(f.CountLogged("blendshapes on 'Mouth': no SkinnedMeshRenderer"), 1);
}

// ---------------------------------------------------------------------------------------------
// MouseLook

class MouseLookTest : public ::testing::Test {
protected:
    MouseLook* MakeLook(Quat start = Quat::Identity()) {
        GameObject* go = f_.CodeScene().CreateObject("Fly Camera");
        go->transform().localRotation = start;
        return go->AddComponent<MouseLook>();
    }
    // One frame with this raw mouse movement ("Mouse X", "Mouse Y" units).
    void Frame(Vec2 axes) {
        // The axes read a tenth of a pixel, y up; the window reports pixels, y down.
        Input::InjectMouseDelta({axes.x * 10.0f, -axes.y * 10.0f});
        f_.Frames(1);
    }
    EngineFixture f_;
};

TEST_F(MouseLookTest, DefaultsAreAsAuthoredForTheLook) {
    MouseLook* look = MakeLook();
    EXPECT_EQ(look->clampInDegrees, (Vec2{360, 180}));
    EXPECT_EQ(look->sensitivity, (Vec2{2, 2}));
    EXPECT_EQ(look->smoothing, (Vec2{3, 3}));
    EXPECT_FLOAT_EQ(look->acceleration, 1);
    EXPECT_FLOAT_EQ(look->maxSpeed, 5);
    EXPECT_FLOAT_EQ(look->dampingSpeed, 0.2f);
    EXPECT_EQ(look->fwdKey, Key::W);
    EXPECT_EQ(look->leftKey, Key::A);
    EXPECT_EQ(look->backKey, Key::S);
    EXPECT_EQ(look->rightKey, Key::D);
}

TEST_F(MouseLookTest, ConstantMouseInputIsSmoothedOverAFewFrames) {
    MouseLook* look = MakeLook();
    // delta = 1 x sensitivity 2 x smoothing 3 = 6 a frame; each frame a third of the way.
    float smooth = 0, absolute = 0;
    for (int frame = 0; frame < 6; ++frame) {
        Frame({1, 0});
        smooth += (6 - smooth) / 3;
        absolute += smooth;
        EXPECT_NEAR(look->_smoothMouse.x, smooth, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(look->_mouseAbsolute.x, absolute, 1e-3f) << "frame " << frame;
    }
    // It approaches the delta and never passes it.
    EXPECT_GT(look->_smoothMouse.x, 5.4f);
    EXPECT_LT(look->_smoothMouse.x, 6.0f);
    // When the mouse stops, the look coasts down instead of stopping dead.
    Frame({0, 0});
    EXPECT_GT(look->_smoothMouse.x, 3.5f);
    EXPECT_LT(look->_smoothMouse.x, 4.0f);
}

TEST_F(MouseLookTest, DefaultClampsLeaveTheYawFreeAndHoldThePitchFromTheFrameAfterItCrosses) {
    MouseLook* look = MakeLook();
    look->smoothing = {1, 1};  // no smoothing: each frame adds exactly sensitivity x axes
    look->sensitivity = {1, 1};
    GameObject* go = look->gameObject();

    // Yaw: 360 is not below 360, so it keeps adding up past a full turn.
    for (int i = 0; i < 8; ++i) Frame({50, 0});
    EXPECT_FLOAT_EQ(look->_mouseAbsolute.x, 400);

    look->_mouseAbsolute = {};
    look->_smoothMouse = {};
    // Pitch: 80, then 80 + 30 = 110 crosses 90; that frame still shows 110 degrees up.
    Frame({0, 80});
    EXPECT_FLOAT_EQ(look->_mouseAbsolute.y, 80);
    Frame({0, 30});
    EXPECT_FLOAT_EQ(look->_mouseAbsolute.y, 90) << "clamped after it was applied";
    const Vec3 forward = go->Rotation() * Vec3::Forward();
    const float shownPitch =
        std::atan2(forward.y, forward.z < 0 ? -std::hypot(forward.x, forward.z)
                                            : std::hypot(forward.x, forward.z));
    EXPECT_NEAR(shownPitch * kRadToDeg, 110, 0.05f) << "the crossing frame is unclamped";
    // The next frame shows the clamped pitch: straight up.
    Frame({0, 0});
    EXPECT_FLOAT_EQ(look->_mouseAbsolute.y, 90);
    ExpectNear(go->Rotation() * Vec3::Forward(), {0, 1, 0}, 1e-3f);
    // Down again to -90 the same way.
    Frame({0, -200});
    EXPECT_FLOAT_EQ(look->_mouseAbsolute.y, -90);
}

TEST_F(MouseLookTest, LooksFromTheOrientationItStartedWith) {
    MouseLook* look = MakeLook(Quat::Euler(0, 90, 0));
    look->smoothing = {1, 1};
    look->sensitivity = {1, 1};
    Frame({0, 0});
    EXPECT_NEAR(look->targetDirection.y, 90, 1e-3f);
    ExpectNear(look->gameObject()->Rotation() * Vec3::Forward(), {1, 0, 0});
    Frame({90, 0});  // a quarter turn to the right of +X is -Z
    ExpectNear(look->gameObject()->Rotation() * Vec3::Forward(), {0, 0, -1});
    EXPECT_FALSE(Input::CursorVisible());
}

TEST_F(MouseLookTest, TheYawTurnsTheCharacterBodyWhenThereIsOneAndTheObjectOtherwise) {
    struct Case {
        bool withBody;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withBody ? "with a body" : "without a body");
        f_.NewEngine();
        EngineFixture& f = f_;
        Scene& s = f.CodeScene();
        GameObject* body = s.CreateObject("Body");
        body->transform().localRotation = Quat::Euler(0, 30, 0);
        GameObject* head = s.CreateObject("Head");
        head->SetParent(body, false);
        auto* look = head->AddComponent<MouseLook>();
        look->smoothing = {1, 1};
        look->sensitivity = {1, 1};
        if (c.withBody) look->characterBody = body;

        Input::InjectMouseDelta({400, -200});  // yaw 40, pitch 20
        f.Frames(1);
        if (c.withBody) {
            // The body turns by the yaw on top of where it started; the head only pitches.
            EXPECT_NEAR(AngleBetween(body->transform().localRotation, Quat::Euler(0, 70, 0)), 0,
                        0.05f);
            EXPECT_NEAR(AngleBetween(head->transform().localRotation, Quat::Euler(-20, 0, 0)), 0,
                        0.05f);
        } else {
            EXPECT_NEAR(AngleBetween(body->transform().localRotation, Quat::Euler(0, 30, 0)), 0,
                        0.05f);
            // Yaw about world up in the head's space: the head's world yaw is 30 + 40.
            const Vec3 forward = head->Rotation() * Vec3::Forward();
            EXPECT_NEAR(std::atan2(forward.x, forward.z) * kRadToDeg, 70, 0.05f);
            EXPECT_NEAR(std::asin(forward.y) * kRadToDeg, 20, 0.05f);
        }
    }
}

TEST_F(MouseLookTest, FlySpeedAcceleratesIsDampedAndClampedInEveryPhysicsStep) {
    MouseLook* look = MakeLook();
    GameObject* go = look->gameObject();
    look->acceleration = 0.3f;  // 0.006 units a step faster per step
    look->maxSpeed = 1;         // a clamp of 0.02 units a step
    const float dt = Time::fixedDeltaTime();

    Input::InjectKey(Key::W, true);
    Input::InjectKey(Key::D, true);
    // One frame of 1/60 s holds no physics step or one; count them through the position.
    float speed = 0, travelled = 0;
    int steps = 0;
    while (steps < 3) {
        const Vec3 before = go->Position();
        f_.Frames(1);
        if (go->Position() == before) continue;
        ++steps;
        speed = std::min(Lerp(speed + 0.3f * dt, 0, 0.2f * dt), 1 * dt);
        travelled += speed;
        EXPECT_NEAR(look->speedZ, speed, 1e-6f) << "step " << steps;
        EXPECT_NEAR(look->speedX, speed, 1e-6f) << "step " << steps;
    }
    EXPECT_LT(look->speedZ, dt) << "not at the clamp yet";
    ExpectNear(go->Position(), {travelled, 0, travelled}, 1e-5f);

    // Held long enough, the speed stops at maxSpeed x dt.
    f_.Seconds(1);
    EXPECT_FLOAT_EQ(look->speedZ, 1 * dt);
    // Let go: the damping alone brings it down, slowly (0.4% a step: about 18% in a second).
    Input::InjectKey(Key::W, false);
    Input::InjectKey(Key::D, false);
    f_.Seconds(1);
    EXPECT_LT(look->speedZ, 0.85f * dt);
    EXPECT_GT(look->speedZ, 0.78f * dt);
    // S and A push the other way, through zero.
    Input::InjectKey(Key::S, true);
    Input::InjectKey(Key::A, true);
    f_.Seconds(1);
    EXPECT_FLOAT_EQ(look->speedZ, -1 * dt);
    EXPECT_FLOAT_EQ(look->speedX, -1 * dt);
}

TEST_F(MouseLookTest, FliesAlongItsOwnAxes) {
    MouseLook* look = MakeLook(Quat::Euler(0, 90, 0));
    look->sensitivity = {0, 0};
    GameObject* go = look->gameObject();
    Input::InjectKey(Key::W, true);
    f_.Seconds(0.5);
    const Vec3 p = go->Position();
    EXPECT_GT(p.x, 0.01f) << "facing +X, forward is +X";
    EXPECT_NEAR(p.z, 0, 1e-5f);
}

TEST_F(MouseLookTest, AppliesItsCursorLockEveryFrame) {
    MouseLook* look = MakeLook();
    look->lockCursor = CursorLockMode::Locked;
    f_.Frames(1);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::Locked);
    Input::SetCursorLock(CursorLockMode::None);
    f_.Frames(1);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::Locked);
    look->lockCursor = CursorLockMode::Confined;
    f_.Frames(1);
    EXPECT_EQ(Input::CursorLock(), CursorLockMode::Confined);
}

}  // namespace
}  // namespace openhouse
