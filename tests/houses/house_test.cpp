// Houses and plots: street camera, interior, the walk through the upgrade locations and the
// final view of the customer.
#include "houses/house.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "houses/interior_cutaway.h"
#include "houses/plot.h"
#include "presentation/camera_control.h"
#include "street_fixture.h"

namespace openhouse {
namespace {

// Exercises one house with three upgrade locations, partly through its plot and partly on the
// house itself; both routes act on the same House object. The tests follow three pieces of state
// that change separately: the index in currentUpgrade, the enabled flags of the cameras and the
// active flags of the interior and the location objects. Several tests set currentUpgrade directly
// to start from a chosen location, which by itself moves no camera. The house without locations
// and the rule for a pleased customer are checked without this fixture.
class HouseOnPlot : public ::testing::Test {
protected:
    testing::BuiltHouse& b() { return street.houses[0]; }
    House* house() { return b().house; }
    bool CameraOn(int slot) {
        return b().slots[static_cast<size_t>(slot)]->upgradeCamera->enabled();
    }
    testing::Street street{1};
};

TEST_F(HouseOnPlot, StartsWithCameraOffAndInteriorHidden) {
    // The fixture disables the inside and location cameras itself but leaves this camera and the
    // interior alone, so the off state seen here is the work of the woken components.
    EXPECT_FALSE(house()->plotCamera->enabled());
    EXPECT_FALSE(b().interior->activeSelf());
    EXPECT_EQ(house()->currentUpgrade, 0);
    b().plot->Show();
    EXPECT_TRUE(house()->plotCamera->enabled());
    b().plot->ShowInterior();
    EXPECT_TRUE(b().interior->activeSelf());
    // Showing the rooms also takes the view away from the street camera that Show had switched on.
    EXPECT_FALSE(house()->plotCamera->enabled());
    b().plot->HideInterior();
    EXPECT_FALSE(b().interior->activeSelf());
    EXPECT_EQ(b().plot->Profile(), house()->profile.Get());
}

TEST_F(HouseOnPlot, AdvanceWalksTheLocationsAndReportsTheEnd) {
    b().plot->Reset();
    EXPECT_TRUE(CameraOn(0));
    // Advance returns true once there is no further location. From 0 it moves to 1 and then to 2,
    // returning false both times; further calls stay at 2 and return true, so repeating the call
    // at the end does no harm to the index.
    const bool expected[] = {false, false, true, true};
    const int32_t current[] = {1, 2, 2, 2};
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(b().plot->Advance(), expected[step]) << "step " << step;
        EXPECT_EQ(house()->currentUpgrade, current[step]);
    }
    // Each step switched the previous camera off; objects keep their visibility.
    EXPECT_FALSE(CameraOn(0));
    EXPECT_FALSE(CameraOn(1));
    // The last location keeps its camera after the end is reported.
    EXPECT_TRUE(CameraOn(2));
    for (auto* slot : b().slots) EXPECT_TRUE(slot->gameObject()->activeSelf());

    // Reset goes back to the first location without switching the others off.
    b().slots[0]->gameObject()->SetActive(false);
    house()->Reset(false);
    EXPECT_EQ(house()->currentUpgrade, 0);
    EXPECT_TRUE(b().slots[0]->gameObject()->activeSelf());
    EXPECT_TRUE(CameraOn(0));
    EXPECT_TRUE(CameraOn(2));
}

TEST_F(HouseOnPlot, SwitchingWrapsBothWays) {
    house()->currentUpgrade = 2;
    // With three locations, a step of 1 from 2 gives 0, and a step of -1 from 0 gives 2.
    house()->SwitchActiveUpgradeSlot(1, false);
    EXPECT_EQ(house()->currentUpgrade, 0);
    EXPECT_TRUE(CameraOn(0));
    house()->SwitchActiveUpgradeSlot(-1, false);
    EXPECT_EQ(house()->currentUpgrade, 2);
    EXPECT_FALSE(CameraOn(0));
    EXPECT_TRUE(CameraOn(2));
    // Cycling is a single step forward, so it wraps from 2 to 0 as well.
    b().plot->CycleActiveUpgradeSlot();
    EXPECT_EQ(house()->currentUpgrade, 0);
}

TEST_F(HouseOnPlot, TogglingByIndexFallsBackToTheCurrentLocation) {
    house()->currentUpgrade = 1;
    // Index 5 lies outside 0 to 2, so the call applies to the current location, 1. Only the camera
    // changes, because the last argument, hidePrevious, is false.
    house()->ToggleUpgradeVisibility(true, 5, false);
    EXPECT_TRUE(CameraOn(1));
    EXPECT_FALSE(CameraOn(0));
    // With hidePrevious the object follows the camera.
    house()->ToggleUpgradeVisibility(false, 0, true);
    EXPECT_FALSE(b().slots[0]->gameObject()->activeSelf());
    house()->SetActiveUpgradeSlot(0, true);
    EXPECT_TRUE(b().slots[0]->gameObject()->activeSelf());
    // Moving to location 0 with hidePrevious set also hides the object of the location left
    // behind.
    EXPECT_FALSE(b().slots[1]->gameObject()->activeSelf());
    EXPECT_TRUE(CameraOn(0));
    b().plot->HideAllUpgrades();
    for (auto* slot : b().slots) EXPECT_FALSE(slot->gameObject()->activeSelf());
    // Hiding or showing all upgrades covers the interior that contains them, not just the location
    // objects.
    EXPECT_FALSE(b().interior->activeSelf());
    b().plot->ShowAllUpgrades();
    for (auto* slot : b().slots) EXPECT_TRUE(slot->gameObject()->activeSelf());
    EXPECT_TRUE(b().interior->activeSelf());
}

TEST_F(HouseOnPlot, FocusMakesTheFirstLocationTheDesignCamera) {
    GameObject* director = street.f.CodeScene().CreateObject("director", nullptr, false);
    director->AddComponent<CameraBrain>();
    auto* cameras = director->AddComponent<CameraControl>();
    // The director is created unwoken and woken only once both components are on it. This has to
    // happen before SetAsFocus, which is not handed the camera control and has to find it.
    AwakenObjects({director});
    b().plot->SetAsFocus();
    EXPECT_EQ(cameras->GetCamera(CameraState::Design), b().slots[0]->upgradeCamera.Get());
}

TEST_F(HouseOnPlot, TheRoofComesOffWhileTheRoomsShow) {
    GameObject* roof = street.f.CodeScene().CreateObject("roof", house()->gameObject());
    auto* cutaway = b().interior->AddComponent<InteriorCutaway>();
    // The roof hangs under the house, not under the interior, so it does not follow the interior's
    // visibility by itself. Listing it in covers is what ties the two together, in reverse.
    cutaway->covers.emplace_back(roof);
    b().plot->ShowInterior();
    EXPECT_FALSE(roof->activeSelf());
    b().plot->HideInterior();
    EXPECT_TRUE(roof->activeSelf());
}

TEST(HouseWithoutLocations, SkipsDesign) {
    testing::Street street{1, /*slotsPerHouse=*/0};
    GameManager* level = GameManager::Instance();
    // The starting state matters because the check at the end expects exactly one step on from it.
    ASSERT_EQ(level->CurrentState(), GameState::CustomerProfile);
    street.houses[0].plot->Reset();
    // With no location to walk to, the first Advance already reports the end.
    EXPECT_TRUE(street.houses[0].plot->Advance());
    street.houses[0].plot->SetAsFocus();  // asks the level to move on at once
    EXPECT_EQ(level->CurrentState(), GameState::HouseSelect);
}

TEST_F(HouseOnPlot, FinalViewPutsTheCustomerAtTheAnchor) {
    GameObject* model = street.f.CodeScene().CreateObject("customer");
    model->transform().localPosition = {-5, 1, 7};
    model->transform().localScale = {0.5f, 0.5f, 0.5f};
    street.client()->ClientModel = model;
    // Moving the house puts the anchor, at local (2, 0, 3), at (42, 0, 13) in the world. The
    // customer starts elsewhere and at half scale, so position, rotation and scale must really be
    // taken over for the checks to pass.
    house()->gameObject()->transform().localPosition = {40, 0, 10};
    b().interior->SetActive(true);

    house()->ActivateFinalInsideCamera(*street.client());

    EXPECT_TRUE(house()->insideOverviewCamera->enabled());
    EXPECT_EQ(model->parent(), b().anchor);
    const Vec3 at = model->Position(), want = b().anchor->Position();
    EXPECT_NEAR(at.x, want.x, 1e-4f);
    EXPECT_NEAR(at.y, want.y, 1e-4f);
    EXPECT_NEAR(at.z, want.z, 1e-4f);
    const Quat q = model->Rotation(), r = b().anchor->Rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w), 1.0f, 1e-5f);
    EXPECT_EQ(model->transform().localScale, Vec3::One());
}

TEST_F(HouseOnPlot, FinalViewMovesTheReactionComponentsObjectWhenThereIsOne) {
    GameObject* model = street.f.CodeScene().CreateObject("customer");
    GameObject* body = street.f.CodeScene().CreateObject("body", model);
    street.client()->ClientModel = model;
    // The actor sits on a child of the model. That child alone moves to the anchor, while the
    // model stays without a parent.
    street.client()->ClientActor = body->AddComponent<DialogueActor>();
    house()->ActivateFinalInsideCamera(*street.client());
    EXPECT_EQ(body->parent(), b().anchor);
    EXPECT_EQ(model->parent(), nullptr);
}

TEST(HouseReaction, PleasedAboveSixtyPercentUpToAllOfIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The share must be above 0.6 and at most 1. The nextafter cases sit one float step beyond
    // each bound, so a swapped strict or inclusive comparison would fail. NaN fails any ordered
    // comparison and so counts as not pleased.
    struct Case {
        float share;
        bool positive;
    } cases[] = {
        {60000.0f / 100000.0f, false},  // exactly 0.6 in single precision is not enough
        {std::nextafter(0.6f, 1.0f), true},
        {61000.0f / 100000.0f, true},
        {100000.0f / 100000.0f, true},
        {std::nextafter(1.0f, 2.0f), false},
        {0.0f, false},
        {nan, false},  // a design budget of 0
        {inf, false},
        {-0.7f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(House::IsPositiveShare(c.share), c.positive) << c.share;
    // This test builds no street, so the share is asked for without a level or client of its own
    // and must still not count as pleased.
    EXPECT_FALSE(House::IsPositiveShare(House::PercentBudgetSpent()));
}

}  // namespace
}  // namespace openhouse
