// The transition screen's fades in game time.
#include "presentation/transition_screen.h"

#include <gtest/gtest.h>

#include "platform/core/game_time.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Builds an image and a transition screen in code and follows the fades through the image's alpha.
// At speed 2 a frame of 1/60 s moves alpha by 2/60, so a full fade takes half a second. The scene
// opens with a fade from black, so the tests that start a fade of their own first let a second
// pass.
class Fades : public ::testing::Test {
protected:
    void SetUp() override {
        // Created unwoken so that the background, speed and delay are set before AwakenObjects
        // wakes the components.
        GameObject* go = f.CodeScene().CreateObject("fade", nullptr, /*woken=*/false);
        image = go->AddComponent<UIImage>();
        // Neither black nor opaque, so the first test can tell that both were changed.
        image->color = Color{0.2f, 0.3f, 0.4f, 0.0f};
        screen = go->AddComponent<TransitionScreen>();
        screen->background = image;
        screen->transitionSpeed = 2;
        screen->transitionDelay = 0.5f;
        AwakenObjects({go});
    }
    float Alpha() const { return image->color.a; }
    testing::EngineFixture f;
    UIImage* image = nullptr;
    TransitionScreen* screen = nullptr;
};

TEST_F(Fades, SceneStartsBlackAndClearsInAboutHalfASecond) {
    f.Frames(1);
    // Start made it opaque black and the first step ran at once.
    EXPECT_EQ(image->color.r, 0.0f);
    EXPECT_EQ(image->color.b, 0.0f);
    EXPECT_NEAR(Alpha(), 1.0f - 2.0f / 60.0f, 1e-5);
    // 29 steps leave 1 - 58/60, about 0.033. The 30th lands on zero give or take rounding, and one
    // more frame covers a landing just above it.
    f.Frames(28);
    EXPECT_GT(Alpha(), 0.0f);
    f.Frames(2);
    EXPECT_LE(Alpha(), 0.0f);
    EXPECT_GT(Alpha(), -2.0f / 60.0f);  // overshoots by less than a step, never clamped
}

TEST_F(Fades, TransitionCoversHoldsAndUncovers) {
    f.Seconds(1);
    screen->Transition();
    f.Seconds(0.5);
    EXPECT_GE(Alpha(), 1.0f);
    // Covered by 0.5 s and held until 1.0 s, so 0.95 s is still black; uncovering ends near 1.5 s,
    // before the last check at 1.55 s.
    f.Seconds(0.45);
    EXPECT_GE(Alpha(), 1.0f);  // held for the delay
    f.Seconds(0.6);
    EXPECT_LE(Alpha(), 0.0f);
}

TEST_F(Fades, FadeOutStaysCovered) {
    f.Seconds(1);
    screen->FadeOut();
    f.Seconds(3);
    EXPECT_GE(Alpha(), 1.0f);
}

TEST_F(Fades, FadeOutMayTakeItsOwnTimeWhileTheTransitionKeepsItsPace) {
    screen->fadeOutSpeed = 0.5f;
    f.Seconds(1);
    screen->FadeOut();
    // At speed 0.5 alpha is about 0.95 after 1.9 s and reaches 1 at 2 s.
    f.Seconds(1.9);
    EXPECT_LT(Alpha(), 1.0f) << "two seconds to cover";
    f.Seconds(0.15);
    EXPECT_GE(Alpha(), 1.0f);

    screen->Transition();  // a full transition keeps transitionSpeed
    f.Seconds(0.5);
    EXPECT_GE(Alpha(), 1.0f);
    f.Seconds(1.05);
    EXPECT_LE(Alpha(), 0.0f);
}

TEST_F(Fades, PauseFreezesTheFade) {
    // Ten frames in, alpha is about 0.67, partway through the opening fade, so a step during the
    // pause would show.
    f.Frames(10);
    float before = Alpha();
    Time::SetTimeScale(0);
    f.Seconds(2);
    EXPECT_EQ(Alpha(), before);
    Time::SetTimeScale(1);
    f.Frames(1);
    EXPECT_LT(Alpha(), before);
}

}  // namespace
}  // namespace openhouse
