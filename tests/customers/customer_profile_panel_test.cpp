// The intake on a small level: the office and the panel open with the level and close when
// it moves on; the panel names the customer and replays its reveal on every enable.
#include "customers/customer_profile_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "customers/client_preview.h"
#include "customers/realtor_manager.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "platform/services/trace.h"
#include "platform/ui/ui.h"
#include "presentation/mute_toggle.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

const char* const kIntakeData = OPENHOUSE_SOURCE_DIR "/tests/customers/data";

// Boots the small level and runs one frame before each case, so the level has its customer and the
// panel is filled when the case begins. level and panel are borrowed pointers into the booted
// scene, good only while f lives.
class Intake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.BootData(kIntakeData));
        f.Frames(1);
        level = GameManager::Instance();
        ASSERT_NE(level, nullptr);
        panel = SceneManager::FindFirstObjectOfType<CustomerProfilePanel>(true);
        ASSERT_NE(panel, nullptr);
    }
    // Needs a level with a customer whose profile is set; neither pointer is checked here.
    const CustomerProfile& Profile() const { return *level->CurrentClient->Profile.Get(); }
    testing::EngineFixture f{/*withSaveDir=*/true};
    GameManager* level = nullptr;
    CustomerProfilePanel* panel = nullptr;
};

TEST_F(Intake, LevelOpensTheOfficeAndFillsThePanel) {
    EXPECT_EQ(level->CurrentState(), GameState::CustomerProfile);
    EXPECT_TRUE(level->realtorManager->realtorScene->activeSelf());
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    ASSERT_NE(level->CurrentClient->Profile.Get(), nullptr);

    const std::string& name = CustomerProfilePanel::PlayerName;
    EXPECT_EQ(panel->nameText->text, name);
    // The name must be two non-empty parts with one space between. "Ann Lee" passes: the space is
    // at 3, no other follows, and 4 is less than the length of 7.
    const size_t space = name.find(' ');
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(name.find(' ', space + 1), std::string::npos);  // exactly one space
    EXPECT_GT(space, 0u);
    EXPECT_LT(space + 1, name.size());
    EXPECT_EQ(panel->budgetText->text, Profile().FormatBudget());
    EXPECT_EQ(panel->bedroomsText->text, Profile().FormatBedrooms());
}

// PlayerName is static and redrawn by each fill, so the label has to be compared after every call.
// Two equal draws in a row are allowed.
TEST_F(Intake, EveryFillDrawsAndKeepsTheNameShown) {
    for (int i = 0; i < 10; ++i) {
        panel->Populate();
        EXPECT_EQ(panel->nameText->text, CustomerProfilePanel::PlayerName);
    }
}

TEST_F(Intake, LeavingTheProfileHidesOfficeAndPanel) {
    level->NextState();
    EXPECT_EQ(level->CurrentState(), GameState::HouseSelect);
    EXPECT_FALSE(level->realtorManager->realtorScene->activeSelf());
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    // The customer stays with the level for the steps that follow.
    EXPECT_NE(level->CurrentClient->ClientModel.Get(), nullptr);
}

TEST_F(Intake, EveryEnablePlaysTheRevealAgain) {
    Animator* animator = panel->animator.Get();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->IsInState("Reveal"));
    // A second is enough for the reveal to end. Seeing Shown first matters: otherwise the last
    // check could pass on a reveal that had never finished.
    f.Seconds(1);
    EXPECT_TRUE(animator->IsInState("Shown"));

    panel->gameObject()->SetActive(false);
    panel->gameObject()->SetActive(true);
    f.Frames(1);
    EXPECT_TRUE(animator->IsInState("Reveal"));
}

TEST_F(Intake, OfficeAndPictureFrameShowAndHide) {
    GameObject* office = level->realtorManager->realtorScene.Get();
    // The office is already open when the level starts, so this checks that opening it again
    // leaves it shown.
    level->OpenRealtorScene(false);
    EXPECT_TRUE(office->activeSelf());
    level->CloseRealtorScene();
    EXPECT_FALSE(office->activeSelf());
    level->realtorManager->ShowPictureFrame();
    EXPECT_TRUE(level->realtorManager->pictureFrame->activeSelf());
    level->realtorManager->HidePictureFrame();
    EXPECT_FALSE(level->realtorManager->pictureFrame->activeSelf());
}

TEST_F(Intake, EndOfTheLevelHidesTheOfficeAgain) {
    level->NextState();  // HouseSelect
    level->NextState();  // the dialogue opens on the next frame
    f.Frames(1);
    level->NextState();  // the design step follows a second later
    // Slightly more than the one second delay, so the design step has surely begun.
    f.Seconds(1.1);
    ASSERT_EQ(level->CurrentState(), GameState::Design);
    level->NextState();
    ASSERT_EQ(level->CurrentState(), GameState::EndGame);
    // Leaving the profile step had closed the office. It is opened by hand here, or the last check
    // would pass without the end of the level hiding anything.
    level->OpenRealtorScene(false);
    level->NextState();
    EXPECT_FALSE(level->realtorManager->realtorScene->activeSelf());
}

TEST_F(Intake, HouseSelectionSucceedsOnlyWithBedroomsAndBudgetMet) {
    Client& client = *level->CurrentClient;
    EXPECT_FALSE(level->HouseSelectSucceeded());  // no house chosen yet
    House* house = f.CodeScene().CreateObject("house")->AddComponent<House>();
    client.SelectedHouse = house;
    // Offsets from the customer's own wishes, so the cases hold whichever profile was drawn. Both
    // limits are inclusive: a price equal to the budget with exactly the wanted bedrooms succeeds,
    // while one over the budget or one bedroom short fails.
    const struct {
        int32_t costOverBudget, bedroomsOverWanted;
        bool succeeded;
    } cases[] = {{0, 0, true}, {-1, 2, true}, {1, 0, false}, {0, -1, false}, {1, -1, false}};
    for (const auto& c : cases) {
        house->Cost = Profile().Budget + c.costOverBudget;
        house->Bedrooms = Profile().Bedrooms + c.bedroomsOverWanted;
        EXPECT_EQ(level->HouseSelectSucceeded(), c.succeeded)
            << c.costOverBudget << ", " << c.bedroomsOverWanted;
    }
}

// Builds its own fixture instead of using Intake, because the trace path has to be set before the
// boot, and Intake boots in SetUp.
TEST(IntakeTrace, ArrivalIsRecordedWithTheCustomersType) {
    testing::EngineFixture f{/*withSaveDir=*/true};
    const std::string path = f.saveDir + "/trace.jsonl";
    f.tracePath = path;
    ASSERT_TRUE(f.BootData(kIntakeData));
    f.Frames(1);
    // The trace is closed before it is read back, so the writer holds no line that the search
    // below would miss.
    Trace::Close();
    const CustomerProfile* profile = GameManager::Instance()->CurrentClient->Profile.Get();
    ASSERT_NE(profile, nullptr);

    std::ifstream in(path);
    std::string line, customer;
    // Keeps the last customer line found; with none, the string stays empty and the assertion
    // after the loop stops the test.
    while (std::getline(in, line))
        if (line.find("\"event\":\"customer\"") != std::string::npos) customer = line;
    ASSERT_FALSE(customer.empty());
    EXPECT_NE(customer.find("\"profile\":\"" + profile->assetId + "\""), std::string::npos);
    EXPECT_NE(customer.find("\"name\":\"" + CustomerProfilePanel::PlayerName + "\""),
              std::string::npos);
    EXPECT_NE(customer.find("\"budget\":" + std::to_string(profile->Budget)), std::string::npos);
    EXPECT_NE(customer.find("\"bedrooms\":" + std::to_string(profile->Bedrooms)),
              std::string::npos);
}

// The game's own office: the customer walks in to their spot, and only then does the profile
// card rise.
TEST(ProfilePanelInGame, TheCustomerWalksInBeforeTheCardRises) {
    testing::EngineFixture f{/*withSaveDir=*/true};
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    f.Frames(2);
    const GameManager* level = GameManager::Instance();
    ASSERT_TRUE(level && level->CurrentClient);
    const GameObject* customer = level->CurrentClient->ClientModel.Get();
    const RealtorManager* office = SceneManager::FindFirstObjectOfType<RealtorManager>();
    ASSERT_TRUE(customer && office);
    const Vec3 spot = office->characterSpace->Position();
    const UIRect* card = nullptr;
    for (const auto& child :
         SceneManager::FindFirstObjectOfType<CustomerProfilePanel>()->gameObject()->children())
        if (child->name == "card") card = child->GetComponent<UIRect>();
    ASSERT_NE(card, nullptr);
    // Measured anew at each call, since the customer moves while the spot stays as it was read
    // above.
    auto away = [&] { return (customer->Position() - spot).Length(); };

    const float first = away();
    EXPECT_GT(first, 1.5f) << "they come in from the side";
    // -1 stands for "not yet". If the customer never arrives, the 0.5 check fails; if the card
    // never rises, -1 is not greater than the arrival time and the last check fails.
    float arrivedAt = -1, risesAt = -1;
    // Steps one frame at a time, for at most 300 frames or 5 seconds at 60 a second, and stops
    // once the card begins to show. Frame 90, for example, is noted as 1.5 s. Arrival and rise in
    // the same frame give equal times, which the strict comparison at the end rejects.
    for (int frame = 0; frame < 300 && risesAt < 0; ++frame) {
        f.Frames(1);
        if (arrivedAt < 0 && away() < 0.01f) arrivedAt = frame / 60.0f;
        if (card->alpha > 0.01f) risesAt = frame / 60.0f;
    }
    ASSERT_GT(arrivedAt, 0.5f) << "a walk, not a jump";
    EXPECT_GT(risesAt, arrivedAt) << "the card waits for the customer";
}

// The game's own panel: a player (or the bot) can only press "Show houses" once it is shown.
TEST(ProfilePanelInGame, ShowHousesIsPressableOnlyAfterTheReveal) {
    testing::EngineFixture f{/*withSaveDir=*/true};
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    std::vector<UISystem::Pressable> pressable;
    // The panel's own buttons: the sound switches in the corner are always there.
    auto collect = [&] {
        pressable.clear();
        UISystem::CollectPressable(pressable, f.engine->windowPixels());
        // A button whose object carries a MuteToggle is taken out, so an empty list means that the
        // panel itself offers nothing to press.
        pressable.erase(
            std::remove_if(pressable.begin(), pressable.end(),
                           [](const UISystem::Pressable& p) {
                               return p.button->gameObject()->GetComponent<MuteToggle>();
                           }),
            pressable.end());
    };
    // At 60 frames a second the three looks fall at about 0.3, 1.9 and 3.7 seconds: during the
    // walk, before the card is usable, and after the reveal.
    f.Frames(20);
    collect();
    EXPECT_TRUE(pressable.empty());
    // The customer walks in first; the card rises once they stand in the office.
    f.Seconds(1.6);
    collect();
    EXPECT_TRUE(pressable.empty());

    f.Seconds(1.8);
    collect();
    // Has to stop the test on failure, because the first entry is used right below.
    ASSERT_EQ(pressable.size(), 1u);
    auto* label = pressable[0].button->GetComponentInChildren<UILabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Show houses");

    // Pressed through the button and not by calling NextState, so the button's link to the level
    // is tested too.
    pressable[0].button->Press();
    EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::HouseSelect);
}

}  // namespace
}  // namespace openhouse
