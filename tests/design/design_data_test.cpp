// The game's own furnishing content: every location offers a real choice, every option can be
// applied, and the prices leave room for both a pleased and a disappointed customer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "design/design_upgrade.h"
#include "design/designer_ui_canvas.h"
#include "design/interior_design_manager.h"
#include "design/plot_upgrade_slot.h"
#include "design/rewards_canvas.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "presentation/ui_canvas_manager.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

TEST(DesignData, EveryLocationOffersAffordableChoicesThatCanBeApplied) {
    testing::EngineFixture f;
    // The scene is chosen before the boot, and one frame runs before the scene's managers are
    // looked up.
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    f.Frames(1);
    GameManager* level = GameManager::Instance();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->designManager.Get(), nullptr);
    EXPECT_NE(level->designManager->upgradeDictionary.Get(), nullptr);
    auto* canvases = UICanvasManager::Instance();
    auto* screen = canvases->GetCanvasOfType<DesignerUICanvas>();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(canvases->GetCanvasOfType<RewardsCanvas>(), nullptr);

    HouseManager* market = HouseManager::Instance();
    ASSERT_NE(market, nullptr);
    for (auto& handle : market->houses) {
        House* house = handle.Get();
        ASSERT_NE(house, nullptr);
        const float budget = static_cast<float>(house->HouseBudget());
        // The budget is the divisor of both shares below, so zero has to stop the test here.
        ASSERT_GT(budget, 0);
        // Two imagined players: the careful one buys the dearest sensible option of each group in
        // every location, the careless one just the cheapest option of each location.
        float careful = 0, careless = 0;
        ASSERT_FALSE(house->upgradeSlots.empty());
        for (auto& slotHandle : house->upgradeSlots) {
            PlotUpgradeSlot* location = slotHandle.Get();
            ASSERT_NE(location, nullptr);
            const auto& options = location->upgradeOptions;
            EXPECT_GE(options.size(), 3u);
            // The designer screen shows one option per button, so a location may not offer more
            // than there are buttons, nor more than 5.
            EXPECT_LE(options.size(), std::min<size_t>(5, screen->allSelectableItems.size()));
            std::set<SlotGroup> groups;
            // One entry per group, indexed by the enum's value, because options of one group
            // replace each other and only one of them can be bought. A fourth group would need a
            // larger array.
            float dearest[3] = {0, 0, 0};
            // Starting at the full budget means an option that costs more than the house allows
            // never counts as the cheapest.
            int32_t cheapest = house->HouseBudget();
            for (const Slot& o : options) {
                groups.insert(o.AssociatedGroup);
                EXPECT_GT(o.cost, 0) << o.Name;
                EXPECT_NE(o.Upgrade.Get(), nullptr) << o.Name;
                EXPECT_TRUE(
                    std::filesystem::exists(OPENHOUSE_SOURCE_DIR "/data/" + o.displaySprite))
                    << o.displaySprite;
                // An Enable option shows an object of its own; the other kind puts a material on
                // renderers that already exist, so each kind needs different references.
                if (o.slotAction == SlotAction::Enable) {
                    ASSERT_NE(o.Parent.Get(), nullptr) << o.Name;
                    EXPECT_FALSE(o.Parent->activeSelf()) << o.Name;  // bought, not given
                } else {
                    EXPECT_NE(o.Material.Get(), nullptr) << o.Name;
                    ASSERT_FALSE(o.Renderers.empty()) << o.Name;
                    for (const RendererIndex& r : o.Renderers) {
                        ASSERT_NE(r.Renderer.Get(), nullptr) << o.Name;
                        // The index picks an entry of the renderer's sharedMaterials, so it must
                        // lie within that list.
                        EXPECT_GE(r.Index, 0);
                        EXPECT_LT(r.Index,
                                  static_cast<int32_t>(r.Renderer->sharedMaterials.size()));
                    }
                }
                // A careful player leaves out the splurge that costs half the budget or more.
                const auto g = static_cast<size_t>(o.AssociatedGroup);
                // With a budget of 100000, an option at 49999 counts and one at 50000 does not.
                if (o.cost < budget / 2)
                    dearest[g] = std::max(dearest[g], static_cast<float>(o.cost));
                cheapest = std::min(cheapest, o.cost);
            }
            EXPECT_GE(groups.size(), 2u);
            careful += dearest[0] + dearest[1] + dearest[2];
            careless += static_cast<float>(cheapest);
        }
        const float top = careful / budget, low = careless / budget;
        // A customer is pleased only by a share above 0.6, so the careful total must pass it and
        // still fit the budget, while the careless one must not pass it. With a budget of 100000,
        // totals of 75000 and 30000 give 0.75 and 0.3, and both hold.
        EXPECT_GT(top, 0.6f) << house->profile->Name;
        EXPECT_LE(top, 1.0f) << house->profile->Name;
        EXPECT_LE(low, 0.6f) << house->profile->Name;
    }
}

// Every room camera looks into its room at a slant, not straight down, so walls show their
// paint; and the living room's screens face that camera, so they show their pictures.
TEST(DesignData, RoomCamerasLookIntoTheRoomsAndTheScreensFaceThem) {
    testing::EngineFixture f;
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    f.Frames(1);
    int screens = 0;
    for (auto& handle : HouseManager::Instance()->houses) {
        for (auto& slotHandle : handle->upgradeSlots) {
            const PlotUpgradeSlot* room = slotHandle.Get();
            const GameObject* cam = room->upgradeCamera->gameObject();
            const Vec3 forward = cam->Rotation() * Vec3{0, 0, 1};
            // The y part of a unit forward vector is the sine of its pitch; the factor turns
            // radians into degrees. A y of -0.7071 gives about 45 degrees down, inside the limits;
            // straight down would be 90.
            const float down = std::asin(-forward.y) * 57.29578f;
            EXPECT_GT(down, 30.0f) << room->gameObject()->name;
            EXPECT_LT(down, 62.0f) << room->gameObject()->name << ": looks down on the room";
            for (const Slot& o : room->upgradeOptions) {
                // Screens are found by option name, so renaming one in the data lowers the count
                // checked at the end.
                if (o.Name != "Television" && o.Name != "Home Cinema") continue;
                ++screens;
                const GameObject* piece = o.Parent.Get();
                // A screen shows on its piece's -z side.
                const Vec3 faces = piece->Rotation() * Vec3{0, 0, -1};
                Vec3 toCamera = cam->Position() - piece->Position();
                // Height is dropped so that only the compass direction counts; the camera's
                // downward slant would otherwise lower the dot product.
                toCamera.y = 0;
                // Both vectors have length 1 here, so the product is the cosine of the angle
                // between them; above 0.7 means within about 45 degrees.
                EXPECT_GT(Dot(faces, toCamera * (1.0f / toCamera.Length())), 0.7f) << o.Name;
            }
        }
    }
    // Two screens in each of five houses. The total also catches a loop that found no screens and
    // so checked nothing.
    EXPECT_EQ(screens, 10) << "a television and a home cinema in every house";
}

}  // namespace
}  // namespace openhouse
