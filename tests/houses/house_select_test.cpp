// House selection: browsing with wrap-around, the panel's rows and their transition, the
// arrow-key camera switcher, the swipe and the choice.
#include "houses/house_select.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "houses/house_profile.h"
#include "platform/core/random.h"
#include "platform/services/input.h"
#include "platform/services/trace.h"
#include "street_fixture.h"

namespace openhouse {
namespace {

// Runs house selection on a built street of four plots through engine frames, then checks what it
// leaves in the selection, the panel, the cameras and the client. Each fixture test gets a street
// of its own, so prices, focus and input wiring don't carry over. Most browsing tests first open
// the panel and wait out the transition, because the browse buttons are off while it runs. Key
// presses and drags go in as injected input and need a frame to take effect. The swipe's
// arithmetic is checked without a street.
class Selection : public ::testing::Test {
protected:
    // The street builds its panel inactive, so it is shown here before the switch. After the
    // second has passed the browse buttons are on again and the labels are those of `focus`.
    void Open(int32_t focus) {
        street.select->currentFocus = focus;
        street.panel->gameObject()->SetActive(true);
        street.select->Switch(focus);
        street.f.Seconds(1);  // let the transition finish
    }
    House* HouseAt(int i) { return street.houses[static_cast<size_t>(i)].house; }
    bool PlotCamOn(int i) { return HouseAt(i)->plotCamera->enabled(); }
    // Keys in one list go down in the same frame. The release gets a frame of its own, so a second
    // call with the same key counts as a new press.
    void PressKeys(std::initializer_list<Key> keys) {
        for (Key k : keys) Input::InjectKey(k, true);
        street.f.Frames(1);
        for (Key k : keys) Input::InjectKey(k, false);
        street.f.Frames(1);
    }
    testing::Street street{4};
};

// With plots 0 to 3, Next from 3 gives 0 and Previous from 0 gives 3.
TEST_F(Selection, BrowsingWrapsAroundBothWays) {
    Open(3);
    street.select->Next();
    EXPECT_EQ(street.select->currentFocus, 0);
    EXPECT_TRUE(PlotCamOn(0));
    EXPECT_FALSE(PlotCamOn(3));
    street.f.Seconds(1);
    street.select->Previous();
    EXPECT_EQ(street.select->currentFocus, 3);
    EXPECT_TRUE(PlotCamOn(3));
    // Together with the check above, this shows that plot 3's camera is the only plot camera left
    // on.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(PlotCamOn(i));
    EXPECT_EQ(street.select->CurrentPlot(), street.houses[3].plot);
}

// Two moments are kept apart: the client's house changes inside Next, while the title keeps the
// old name until the transition's exit event. The buttons come back later still, at the end.
TEST_F(Selection, HouseChangesAtOnceAndLabelsAtTheTransitionsExit) {
    Open(0);
    EXPECT_EQ(street.title->text, "House 0");
    street.select->Next();
    EXPECT_EQ(street.client()->SelectedHouse.Get(), HouseAt(1));
    EXPECT_EQ(street.title->text, "House 0");
    EXPECT_FALSE(street.next->interactable);
    EXPECT_FALSE(street.prev->interactable);
    street.f.Seconds(0.55);  // past the exit event, before the end
    EXPECT_EQ(street.title->text, "House 1");
    EXPECT_FALSE(street.next->interactable);
    // 0.55 + 0.4 makes 0.95 seconds since Next, by which time the transition must be over.
    street.f.Seconds(0.4);
    EXPECT_TRUE(street.next->interactable);
    EXPECT_TRUE(street.prev->interactable);
}

// No frame runs after OpenSelect, so the title and the buttons must be right when the call
// returns. The plot may be any of the four, and the expectations are built from the focus it
// reports.
TEST_F(Selection, OpeningPicksAPlotAndFillsThePanelWithoutTransition) {
    for (auto& h : street.houses) h.house->Cost = 100000;
    street.select->OpenSelect();
    const int32_t focus = street.select->currentFocus;
    ASSERT_GE(focus, 0);
    ASSERT_LT(focus, 4);
    EXPECT_EQ(street.title->text, "House " + std::to_string(focus));
    EXPECT_TRUE(street.next->interactable);
    EXPECT_TRUE(street.panel->gameObject()->activeSelf());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PlotCamOn(i), i == focus);
}

TEST_F(Selection, RowsShowTheJudgementInTheirTextAndMarksWhileIconsKeepTheirOwn) {
    // The client has a budget of 300000 and wants 3 bedrooms. Exactly that much meets both, 4
    // bedrooms also do, and 400000 is too dear. A house with zeros is affordable but short of
    // bedrooms.
    struct Case {
        int32_t cost, bedrooms;
        bool costMet, bedroomsMet;
    } cases[] = {
        {300000, 3, true, true},
        {400000, 4, false, true},
        {200000, 2, true, false},
        {0, 0, true, false},
    };
    for (const Case& c : cases) {
        HouseAt(0)->Cost = c.cost;
        HouseAt(0)->Bedrooms = c.bedrooms;
        street.client()->SelectedHouse = HouseAt(0);
        street.panel->Populate();
        // The three arrays share one order, cost first and bedrooms second, so `r` picks matching
        // entries.
        const Perk* rows[] = {street.costRow, street.bedroomsRow};
        const UIImage* marks[] = {street.costMark, street.bedroomsMark};
        const bool met[] = {c.costMet, c.bedroomsMet};
        for (int r = 0; r < 2; ++r) {
            const Color want = met[r] ? testing::kPositive : testing::kNegativeLight;
            EXPECT_EQ(rows[r]->text->color, want) << c.cost << " row " << r;
            EXPECT_EQ(marks[r]->color, want) << c.cost << " row " << r;
            EXPECT_EQ(marks[r]->icon, met[r] ? Icon::Check : Icon::Times) << c.cost << " row " << r;
            EXPECT_TRUE(marks[r]->enabled());
            // The row's icon must keep the fixture's colour and picture. A panel that tinted it
            // along with the text and the mark would fail here.
            EXPECT_EQ(rows[r]->icon->color, testing::kRowIconColor) << c.cost << " row " << r;
            EXPECT_EQ(rows[r]->icon->icon, testing::kRowIcon) << c.cost << " row " << r;
            EXPECT_TRUE(rows[r]->icon->enabled());
        }
        EXPECT_EQ(street.costRow->text->text, HouseProfile::FormatCost(c.cost));
        EXPECT_EQ(street.bedroomsRow->text->text, HouseProfile::FormatBedrooms(c.bedrooms));
    }
}

// The title stands for the labels: Populate must leave the text alone when the client has no
// house, and log the message instead.
TEST_F(Selection, PanelWithoutAHouseKeepsItsLabels) {
    street.title->text = "Before";
    street.client()->SelectedHouse = nullptr;
    street.panel->Populate();
    EXPECT_EQ(street.title->text, "Before");
    EXPECT_TRUE(street.f.Logged("No house profile equipped"));
}

// The selection's buttons leave the switcher's index where it was, but an arrow key moves both:
// Right takes the switcher from 0 to 1 and pulls the selection from 2 to 1.
TEST_F(Selection, SwitcherKeepsItsOwnIndex) {
    Open(0);
    EXPECT_EQ(street.switcher->currentFocus, 0);
    // The switcher marks its camera by priority, 1 for the one in focus and 0 for the one it left,
    // apart from the enabled flag that PlotCamOn reads.
    EXPECT_EQ(HouseAt(0)->plotCamera->priority, 1);
    EXPECT_EQ(HouseAt(1)->plotCamera->priority, 0);
    street.select->Next();
    street.f.Seconds(1);
    street.select->Next();  // the buttons reached plot 2
    street.f.Seconds(1);
    PressKeys({Key::Right});  // steps from the switcher's camera 0, not from plot 2
    EXPECT_EQ(street.switcher->currentFocus, 1);
    EXPECT_EQ(street.select->currentFocus, 1);
    EXPECT_EQ(HouseAt(1)->plotCamera->priority, 1);
    EXPECT_EQ(HouseAt(0)->plotCamera->priority, 0);
    // Two calls give two steps, 1 to 0 and 0 to 3. They follow each other without a wait, so arrow
    // keys step even while the transition runs.
    PressKeys({Key::Left});
    PressKeys({Key::Left});
    EXPECT_EQ(street.switcher->currentFocus, 3);  // wraps below the first camera
    EXPECT_EQ(street.select->currentFocus, 3);
}

TEST_F(Selection, BothArrowsInOneFrameGoForthAndBack) {
    Open(2);
    // Opening plot 2 doesn't move the switcher, so it is brought to the same index before the
    // arrows are pressed.
    street.switcher->Focus(2);
    street.f.Seconds(1);
    Input::InjectKey(Key::Right, true);
    Input::InjectKey(Key::Left, true);
    street.f.Frames(1);
    EXPECT_EQ(street.select->currentFocus, 2);
    EXPECT_EQ(street.switcher->currentFocus, 2);
    EXPECT_TRUE(PlotCamOn(2));
    EXPECT_FALSE(PlotCamOn(3));
    // The focus ends where it began, so the running transition is the sign that the keys were
    // acted on.
    EXPECT_TRUE(street.traits->animator->IsInState("Transition"));
    EXPECT_FALSE(street.next->interactable);
}

// With one plot, the next and the previous are both plot 0. The step still counts as browsing, so
// the buttons go off for the transition.
TEST(SelectionOfOne, BrowsingKeepsThePlotAndStillTransitions) {
    testing::Street street{1};
    street.select->Switch(0);
    street.f.Seconds(1);
    street.select->Next();
    EXPECT_EQ(street.select->currentFocus, 0);
    EXPECT_FALSE(street.next->interactable);  // the transition runs
    street.f.Seconds(1);
    street.select->Previous();
    EXPECT_EQ(street.select->currentFocus, 0);
    // A single camera stays the one in focus.
    street.switcher->NextCam();
    // The camera left and the camera entered are the same one here. Raising the new one first and
    // then lowering the old one would leave it at 0.
    EXPECT_EQ(street.houses[0].house->plotCamera->priority, 1);
    street.switcher->PreviousCam();
    EXPECT_EQ(street.houses[0].house->plotCamera->priority, 1);
}

// The move must be wider than 0.15 of 540 pixels, which is 81: 82 pixels browse, exactly 81 don't.
// Moving left gives 1 for next, moving right gives -1. The 50 pixels of vertical drift don't
// matter.
TEST(HouseSwipe, OnlyAWideHorizontalMoveBrowses) {
    struct Case {
        float fromX, toX;
        int32_t direction;
    } cases[] = {
        {800, 300, 1}, {300, 800, -1}, {500, 430, 0}, {500, 418, 1}, {500, 582, -1}, {500, 419, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HouseSwipe::SwipeDirection({c.fromX, 900}, {c.toX, 950}, 540, 0.15f), c.direction)
            << c.fromX << " -> " << c.toX;
    // A window without width gives no direction, even for a move of 500 pixels.
    EXPECT_EQ(HouseSwipe::SwipeDirection({0, 0}, {500, 0}, 0, 0.15f), 0);
}

TEST_F(Selection, SwipingPressesTheBrowseButtons) {
    Open(1);
    GameObject* swipeObject =
        street.f.CodeScene().CreateObject("swipe", street.panel->gameObject());
    auto* swipe = swipeObject->AddComponent<HouseSwipe>();
    swipe->nextButton = street.next;
    swipe->prevButton = street.prev;
    // Gives the button a single click call that names an operation on the selection's object. The
    // swipe knows only the buttons, so without this a drag would reach no browsing code.
    auto bind = [&](UIButton* button, const char* operation) {
        button->onClickCalls.resize(1);
        button->onClickCalls[0].target = street.select->gameObject();
        button->onClickCalls[0].operation = operation;
    };
    bind(street.next, "Next");
    bind(street.prev, "Previous");
    // Press and release fall in separate frames, so the swipe sees a start and an end.
    auto drag = [&](float fromX, float toX) {
        Input::InjectPointerMove({fromX, 900});
        Input::InjectPointer({fromX, 900}, true);
        street.f.Frames(1);
        Input::InjectPointerMove({toX, 900});
        Input::InjectPointer({toX, 900}, false);
        street.f.Frames(1);
    };
    // The fixture's window is 540 pixels wide.
    drag(450, 100);
    EXPECT_EQ(street.select->currentFocus, 2);
    drag(100, 450);  // the buttons are off during the transition, and so is the swipe
    EXPECT_EQ(street.select->currentFocus, 2);
    street.f.Seconds(1);
    // The same drag that was ignored during the transition now takes the focus from 2 to 1.
    drag(100, 450);
    EXPECT_EQ(street.select->currentFocus, 1);
    street.f.Seconds(1);
    drag(300, 340);  // too short to browse
    EXPECT_EQ(street.select->currentFocus, 1);
}

TEST_F(Selection, TheTraceRecordsEveryPricedHouseAndTheChoice) {
    const std::string dir = testing::MakeTempDir("trace");
    const std::string file = dir + "/run.jsonl";
    std::string error;
    ASSERT_TRUE(Trace::Open(file, &error)) << error;
    // A fixed seed makes the random draws repeat from run to run.
    EngineRandom::Seed(3);
    street.market->OpenHouseSelect(300000, 3);
    street.select->Select();
    // Closed before the file is read back, so that the lines are complete on disk.
    Trace::Close();
    std::ifstream in(file);
    std::vector<std::string> houses, choices;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"event\":\"house\"") != std::string::npos) houses.push_back(line);
        if (line.find("\"event\":\"choice\"") != std::string::npos) choices.push_back(line);
    }
    // Removed ahead of the ASSERT lines, which leave the test at once when they fail.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(houses.size(), 4u);
    int matching = 0;
    for (size_t i = 0; i < houses.size(); ++i) {
        const House* h = HouseAt(static_cast<int>(i));
        // Line `i` must belong to plot `i`. The comma in the search text ends the number, so a
        // cost of 30000 can't be found inside 300000.
        EXPECT_NE(houses[i].find("\"plot\":" + std::to_string(i) + ","), std::string::npos);
        EXPECT_NE(houses[i].find("\"cost\":" + std::to_string(h->Cost) + ","), std::string::npos);
        matching += houses[i].find("\"matching\":true") != std::string::npos;
    }
    EXPECT_EQ(matching, 1);
    ASSERT_EQ(choices.size(), 1u);
    const House* chosen = street.client()->SelectedHouse.Get();
    // Positive means that both wishes are met; one alone gives false.
    const bool positive = street.client()->CostMet() && street.client()->BedroomsMet();
    EXPECT_NE(choices[0].find("\"cost\":" + std::to_string(chosen->Cost)), std::string::npos);
    EXPECT_NE(choices[0].find(positive ? "\"positive\":true" : "\"positive\":false"),
              std::string::npos);
}

// A house that fails a wish can still be chosen: 250000 fits the budget of 300000, but 2 bedrooms
// are fewer than 3. Both results are stored on the client and the level moves on.
TEST_F(Selection, ChoosingStoresTheJudgementAndAdvances) {
    GameManager* level = GameManager::Instance();
    level->NextState();  // into house selection
    ASSERT_EQ(level->CurrentState(), GameState::HouseSelect);
    HouseAt(2)->Cost = 250000;
    HouseAt(2)->Bedrooms = 2;
    Open(2);
    street.select->Select();
    EXPECT_TRUE(street.client()->CouldAfford);
    EXPECT_FALSE(street.client()->HasEnoughBedrooms);
    EXPECT_EQ(street.client()->SelectedHouse.Get(), HouseAt(2));
    // Accepts an advance that is still waiting as well as one already carried out.
    EXPECT_TRUE(level->AdvancePending() || level->CurrentState() != GameState::HouseSelect);
    street.select->OpenInteriorDecorator();
    EXPECT_TRUE(street.houses[2].interior->activeSelf());
    street.select->CloseInteriorDecorator();
    EXPECT_FALSE(street.houses[2].interior->activeSelf());
}

}  // namespace
}  // namespace openhouse
