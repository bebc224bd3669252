// The game's own street as authored: enough plots, every house complete, and the market,
// the selection and its panel wired to each other.
#include <gtest/gtest.h>

#include <set>

#include "design/plot_upgrade_slot.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "houses/house_select.h"
#include "houses/interior_cutaway.h"
#include "houses/plot.h"
#include "platform/scene/camera.h"
#include "presentation/ui_canvas_manager.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Boots the game's data with SampleScene as the first scene, runs one frame and follows the links
// from the market to the selection, its panel and each plot's house, rooms and cameras. Pointers
// are asserted before they are followed, so a broken link ends the test with a message instead of
// a crash. For each plot the starting visibility is read first, because the rooms are then shown
// and hidden to try the roof.
TEST(StreetData, FivePlotsOfCompleteHousesWiredToTheSelection) {
    testing::EngineFixture f;
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    f.Frames(1);
    HouseManager* market = HouseManager::Instance();
    ASSERT_NE(market, nullptr);
    HouseSelect* select = market->GetHouseSelect();
    ASSERT_NE(select, nullptr);
    ASSERT_NE(select->houseSelectPanel.Get(), nullptr);
    EXPECT_GE(select->PlotCount(), 5);
    // Equal counts, together with the lookup for each plot below, tie the market's list to the
    // selection's.
    EXPECT_EQ(market->houses.size(), static_cast<size_t>(select->PlotCount()));

    auto* canvases = UICanvasManager::Instance();
    ASSERT_NE(canvases, nullptr);
    // The canvas manager looks the panel up by type, and it has to find the same one that the
    // selection refers to.
    EXPECT_EQ(canvases->GetCanvasOfType<HouseSelectPanel>(), select->houseSelectPanel.Get());

    std::set<std::string> names;
    for (auto& plotHandle : select->plots) {
        Plot* plot = plotHandle.Get();
        ASSERT_NE(plot, nullptr);
        House* house = plot->GetHouse();
        ASSERT_NE(house, nullptr);
        // Every plot's house is one of the market's houses.
        EXPECT_NE(std::find(market->houses.begin(), market->houses.end(), house),
                  market->houses.end());
        ASSERT_NE(plot->Profile(), nullptr);
        EXPECT_FALSE(plot->Profile()->Name.empty());
        names.insert(plot->Profile()->Name);
        EXPECT_GT(house->HouseBudget(), 0);
        // Cameras and rooms start switched off. This must be read before ShowInterior further down
        // changes the scene.
        EXPECT_FALSE(house->plotCamera->enabled());
        EXPECT_FALSE(house->insideOverviewCamera->enabled());
        EXPECT_FALSE(house->upgradeParent->activeSelf());
        ASSERT_NE(house->customerFinalViewPositionalTransform.Get(), nullptr);
        ASSERT_GE(house->upgradeSlots.size(), 3u);
        // A set drops repeated names, so its size equals the number of locations only if no two of
        // them share a name.
        std::set<std::string> rooms;
        for (auto& slot : house->upgradeSlots) {
            ASSERT_NE(slot.Get(), nullptr);
            ASSERT_NE(slot->upgradeCamera.Get(), nullptr);
            EXPECT_FALSE(slot->upgradeCamera->enabled());
            rooms.insert(slot->gameObject()->name);
        }
        EXPECT_EQ(rooms.size(), house->upgradeSlots.size());
        // Showing the rooms takes the roof off; hiding them puts it back.
        auto* cutaway = house->upgradeParent->GetComponent<InteriorCutaway>();
        ASSERT_NE(cutaway, nullptr);
        // The first cover is used by index below, so an empty list has to stop the test.
        ASSERT_FALSE(cutaway->covers.empty());
        plot->ShowInterior();
        EXPECT_FALSE(cutaway->covers[0]->activeSelf());
        plot->HideInterior();
        EXPECT_TRUE(cutaway->covers[0]->activeSelf());
    }
    EXPECT_EQ(names.size(), select->plots.size());  // every house its own design
}

// Browsing the game's street: the card shows the next house as the camera passes the middle
// of its way there, and is back, with its buttons, as the camera arrives. Forwards, backwards
// and round from the last plot to the first.
TEST(StreetData, TheCardChangesHouseAsTheCameraCrossesToIt) {
    testing::EngineFixture f;
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    f.Frames(2);
    GameManager::Instance()->NextState();
    f.Seconds(1.5);
    HouseSelect* select = HouseManager::Instance()->GetHouseSelect();
    HouseSelectPanel* panel = select->houseSelectPanel.Get();
    CameraBrain* brain = CameraBrain::Main();
    ASSERT_TRUE(panel && brain);
    select->Switch(select->PlotCount() - 2);
    f.Seconds(1.5);

    for (int move : {+1, +1, -1}) {  // to the last plot, round to the first, back to the last
        SCOPED_TRACE(::testing::Message() << "from plot " << select->currentFocus);
        const Vec3 from = brain->CurrentPose().position;
        const std::string before = panel->houseName->text;
        if (move > 0)
            select->Next();
        else
            select->Previous();
        const Vec3 to = select->CurrentPlot()->GetHouse()->plotCamera->Pose().position;
        float changedAt = -1, buttonsAt = -1, arrivedAt = -1;
        for (int frame = 1; frame <= 120; ++frame) {
            f.Frames(1);
            const float way =
                (brain->CurrentPose().position - from).Length() / (to - from).Length();
            if (changedAt < 0 && panel->houseName->text != before) changedAt = way;
            if (buttonsAt < 0 && panel->nextButton->interactable) buttonsAt = frame / 60.0f;
            if (arrivedAt < 0 && !brain->IsBlending()) arrivedAt = frame / 60.0f;
        }
        EXPECT_GT(changedAt, 0.3f) << "the card changes with the camera, not before it";
        EXPECT_LT(changedAt, 0.7f);
        ASSERT_GT(arrivedAt, 0.0f);
        EXPECT_NEAR(buttonsAt, arrivedAt, 0.1f) << "the card is done as the camera arrives";
    }
}

}  // namespace
}  // namespace openhouse
