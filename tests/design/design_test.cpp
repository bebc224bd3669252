// Furnishing a house: options and their affordability, the cart and budget, the walk through
// the locations, the designer screen's buttons and count, and the end screen's order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design_fixture.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"

namespace openhouse {
namespace {

using testing::DesignStreet;
using testing::OptionSpec;
constexpr SlotGroup G1 = SlotGroup::Group1;
constexpr SlotGroup G2 = SlotGroup::Group2;
constexpr SlotGroup G3 = SlotGroup::Group3;

// Records what an option reports, in order.
class Listener final : public Component {
    OPENHOUSE_TYPE(Listener)
public:
    // Values are kept in the order in which the callbacks fire, so a test can compare a whole
    // sequence and not just the final state.
    std::vector<PlotUpgradeStatus> statuses;
    std::vector<bool> applied;
    std::vector<int32_t> counts;  // the designer's count when an application is heard
    std::vector<int32_t> budgets, carts;
    // Left null when a test does not care about the count; counts then stays empty.
    DesignerUICanvas* screen = nullptr;
    void OnStatus(Slot*, PlotUpgradeStatus s) { statuses.push_back(s); }
    void OnApplied(Slot*, bool on) {
        applied.push_back(on);
        // Read during the callback, so it shows how far the screen had got at that moment, not the
        // final count.
        if (screen) counts.push_back(screen->ItemsInCartShown());
    }
    void OnBudget(int32_t v) { budgets.push_back(v); }
    void OnCart(int32_t v) {
        carts.push_back(v);
        if (screen) counts.push_back(screen->ItemsInCartShown());
    }
};
OPENHOUSE_REGISTER(Listener, Component) {}

class Furnishing : public ::testing::Test {
protected:
    Listener* MakeListener() {
        return d.street.f.CodeScene().CreateObject("listener")->AddComponent<Listener>();
    }
    int32_t Cart() { return d.design->BudgetInCart(); }
    // Outlives the scene, whose animators read it until they are gone.
    std::unique_ptr<AnimatorController> optionController =
        testing::LoadController("animations/design/upgrade_option.json");
    // Members are destroyed in reverse order, so placing this after the controller is what ends
    // the scene first.
    DesignStreet d;
};

TEST_F(Furnishing, AffordabilityLeavesOutTheOptionsOwnGroup) {
    // Four options but three buttons, so the last option has no button and is asked directly
    // through Affordable.
    auto opts = d.Offer(0, {{G1, 800}, {G1, 900}, {G2, 300}, {G2, 200}});
    d.OpenDesign();
    // Set after opening, because opening design loads the house's own design budget.
    d.design->SetBudget(1000);
    ASSERT_TRUE(opts[0]->TryActivate());
    EXPECT_EQ(d.items[0]->ShownStatus(), PlotUpgradeStatus::InCart);
    EXPECT_EQ(d.items[1]->ShownStatus(), PlotUpgradeStatus::Afford);    // 1000 - 0 >= 900
    EXPECT_EQ(d.items[2]->ShownStatus(), PlotUpgradeStatus::NoAfford);  // 1000 - 800 < 300

    // The dearer option of the same group takes the cheaper one's place.
    ASSERT_TRUE(opts[1]->TryActivate());
    EXPECT_TRUE(opts[1]->IsActive);
    EXPECT_FALSE(opts[0]->IsActive);
    EXPECT_FALSE(opts[0]->Parent->activeSelf());
    EXPECT_TRUE(opts[1]->Parent->activeSelf());
    EXPECT_EQ(Cart(), 900);

    // Back to 800 in the cart: 200 left covers a 200 option exactly, not a 300 one.
    ASSERT_TRUE(opts[0]->TryActivate());
    // The applied 800 belongs to another group, so it counts in full: 1000 - 800 = 200, less than
    // 300.
    EXPECT_FALSE(opts[2]->Affordable());
    EXPECT_FALSE(opts[2]->TryActivate());
    EXPECT_FALSE(opts[2]->IsActive);
    EXPECT_EQ(Cart(), 800);
    EXPECT_TRUE(opts[3]->Affordable());
    EXPECT_TRUE(opts[3]->TryActivate());
    EXPECT_EQ(Cart(), 1000);
}

TEST_F(Furnishing, AFreeOptionIsAffordableWithNoBudget) {
    auto opts = d.Offer(0, {{G1, 0}});
    d.OpenDesign();  // the fixture's house has a design budget of 0
    EXPECT_EQ(d.design->Budget(), 0);
    // The comparison includes equality: 0 left covers a cost of 0.
    EXPECT_EQ(d.items[0]->ShownStatus(), PlotUpgradeStatus::Afford);
    EXPECT_TRUE(opts[0]->TryActivate());
}

TEST_F(Furnishing, SumsAndComparisonsCannotOverflow) {
    // The cost is -2147483647, so the difference from the largest budget is 4294967294. Wrapped to
    // 32 bits that is -2, which would not cover the 5.
    auto opts = d.Offer(0, {{G1, std::numeric_limits<int32_t>::min() + 1}, {G2, 5}});
    d.OpenDesign();
    d.design->SetBudget(std::numeric_limits<int32_t>::max());
    d.design->AddItemToCart(opts[0]);
    // In 32 bits the budget less that cart overflows; the true difference covers the option.
    EXPECT_TRUE(opts[1]->Affordable());
    d.design->ItemsInCart.clear();
    Slot big;
    big.cost = 2000000000;
    d.design->AddItemToCart(&big);
    // The same option is added twice and counted twice. The 64-bit sum is 4000000000, which the
    // 32-bit total then caps at its maximum.
    d.design->AddItemToCart(&big);
    EXPECT_EQ(d.design->CartSum(std::nullopt), 4000000000LL);
    EXPECT_EQ(d.design->BudgetInCart(), std::numeric_limits<int32_t>::max());
    // The cart holds pointers to a local Slot, and the fixture outlives this test body, so it is
    // emptied before the Slot is gone.
    d.design->ItemsInCart.clear();
}

TEST_F(Furnishing, RemovingAnOptionUndoesWhatItShows) {
    auto opts = d.Offer(
        0, {{G1, 100}, {G2, 100, SlotAction::MaterialSwap}, {G2, 100, SlotAction::MaterialSwap}});
    GameObject* wall = d.street.f.CodeScene().CreateObject("wall");
    auto* renderer = wall->AddComponent<MeshRenderer>();
    MaterialAsset plain, sage, rose;
    renderer->sharedMaterials = {&plain};
    auto* anim = wall->AddComponent<Animator>();
    anim->controller = optionController.get();
    // Both paints act on the same renderer entry and the same animator, so each one's effect on
    // the other can be seen.
    for (int i : {1, 2}) {
        opts[static_cast<size_t>(i)]->Renderers = {RendererIndex{renderer, 0}};
        opts[static_cast<size_t>(i)]->Animator = anim;
    }
    opts[1]->Material = &sage;
    opts[2]->Material = &rose;
    d.OpenDesign();
    d.design->SetBudget(1000);
    Listener* heard = MakeListener();
    opts[0]->OnActivationStatusChanged.AddListener(heard, &Listener::OnApplied);
    opts[0]->OnSlotStatusChanged.AddListener(heard, &Listener::OnStatus);

    ASSERT_TRUE(opts[0]->TryActivate());
    EXPECT_TRUE(opts[0]->Parent->activeSelf());
    // The result tells whether the option is applied after the press. Removing one therefore
    // returns false, just as a refusal does.
    EXPECT_FALSE(opts[0]->TryActivate());  // a press on an applied option removes it
    EXPECT_FALSE(opts[0]->Parent->activeSelf());
    EXPECT_EQ(heard->applied, (std::vector<bool>{true, false}));
    EXPECT_EQ(heard->statuses.back(), PlotUpgradeStatus::Afford);
    EXPECT_EQ(Cart(), 0);

    ASSERT_TRUE(opts[1]->TryActivate());
    EXPECT_EQ(renderer->sharedMaterials[0].Get(), &sage);
    // Playing the animation out first matters: the check for "Idle Gone" below then sees a settled
    // animator, not one in the middle of "Activate".
    d.street.f.Frames(40);  // the "Activate" animation has played out
    // Displaced by the other paint of its group: the new material, no "Idle Gone".
    ASSERT_TRUE(opts[2]->TryActivate());
    EXPECT_EQ(renderer->sharedMaterials[0].Get(), &rose);
    EXPECT_FALSE(anim->IsInState("Idle Gone"));
    // Removed by a press: the material stays and the animator jumps to "Idle Gone".
    EXPECT_FALSE(opts[2]->TryActivate());
    EXPECT_EQ(renderer->sharedMaterials[0].Get(), &rose);
    EXPECT_TRUE(anim->IsInState("Idle Gone"));
    // The removed paint had replaced the first one, so nothing of either may be left in the cart.
    EXPECT_EQ(Cart(), 0);
}

TEST_F(Furnishing, SetUpgradeDisplacesOnlyItsGroupAndOnlyOnApplication) {
    auto opts = d.Offer(0, {{G1, 10}, {G1, 20}, {G2, 30}});
    d.OpenDesign();
    d.design->SetBudget(1000);
    Listener* heard = MakeListener();
    opts[1]->OnActivationStatusChanged.AddListener(heard, &Listener::OnApplied);
    // An applied option of another group, there to show that neither call below touches it.
    ASSERT_TRUE(opts[2]->TryActivate());

    // With false nothing has been applied, so no other option of the group is told to go.
    d.location(0)->SetUpgrade(opts[0], false);
    EXPECT_TRUE(heard->applied.empty());
    EXPECT_TRUE(opts[2]->IsActive);

    // The other option of the group is removed although it was never applied.
    d.location(0)->SetUpgrade(opts[0], true);
    EXPECT_EQ(heard->applied, std::vector<bool>{false});
    EXPECT_TRUE(opts[2]->IsActive);
    // Only the bystander's 30 is in the cart: SetUpgrade clears the rest of the group but does not
    // charge for opts[0].
    EXPECT_EQ(Cart(), 30);
}

TEST_F(Furnishing, CartSumsByGroupAndBudgetIsClamped) {
    Slot a, b, c;
    a.AssociatedGroup = G1, a.cost = 500;
    b.AssociatedGroup = G2, b.cost = 300;
    c.AssociatedGroup = G3, c.cost = 200;
    Listener* heard = MakeListener();
    d.design->OnCartBudgetChanged.AddListener(heard, &Listener::OnCart);
    d.design->OnBudgetChanged.AddListener(heard, &Listener::OnBudget);
    for (Slot* s : {&a, &b, &c}) d.design->AddItemToCart(s);
    // The group named is the one left out: without G2 the sum is 500 + 200 = 700, and without G1
    // it is 300 + 200 = 500.
    EXPECT_EQ(d.design->GetBudgetInCart(G2), 700);
    EXPECT_EQ(d.design->GetBudgetInCart(G1), 500);
    EXPECT_EQ(d.design->BudgetInCart(), 1000);
    // One callback for each item added, carrying the running total: 500, then 800, then 1000.
    EXPECT_EQ(heard->carts, (std::vector<int32_t>{500, 800, 1000}));
    Slot stranger;
    d.design->RemoveItemFromCart(&stranger);  // nothing removed, the total still reported
    EXPECT_EQ(heard->carts.back(), 1000);

    d.design->SetBudget(-50);
    EXPECT_EQ(d.design->Budget(), 0);
    // Listeners hear the clamped value, not the -50 that was passed in.
    EXPECT_EQ(heard->budgets, std::vector<int32_t>{0});
    // The three Slots are locals of this test, so the cart must drop its pointers to them before
    // they go.
    d.design->ItemsInCart.clear();
}

TEST(FurnishingShare, ShareOfTheBudgetSpentDecidesTheReaction) {
    struct Case {
        int32_t budget;
        std::vector<int32_t> checkouts;
        float share;
        bool positive;
    } cases[] = {
        {10000, {3000, 4000}, 0.7f, true}, {10000, {6000}, 0.6f, false},
        {10000, {4000, 6000}, 1.0f, true}, {100000, {61000}, 0.61f, true},
        {10000, {}, 0.0f, false},
    };
    for (const Case& c : cases) {
        // There are three locations and at most two checkouts, so the walk through the house has
        // not ended when the share is read.
        DesignStreet level(3);
        // Opening design reads the house's budget, so it has to be set before.
        level.house()->houseBudget = c.budget;
        level.OpenDesign();
        Slot item;
        for (int32_t cost : c.checkouts) {
            // One Slot can stand for every purchase because each checkout empties the cart. For
            // 3000 and 4000 out of 10000 the charges add up to 0.7.
            item.cost = cost;
            level.design->AddItemToCart(&item);
            level.design->Checkout();
        }
        EXPECT_FLOAT_EQ(level.design->PercentBudgetSpent(), c.share) << c.budget;
        // The limit itself does not please: 6000 of 10000 is 0.6 and negative, while 61000 of
        // 100000 is 0.61 and positive.
        EXPECT_EQ(House::IsPositiveShare(House::PercentBudgetSpent()), c.positive) << c.share;
    }
    DesignStreet nothing;
    nothing.OpenDesign();  // a design budget of 0
    // Nothing spent out of nothing is 0 / 0, which is NaN in floating point. A NaN compares false
    // with every limit, so the reaction is not positive.
    EXPECT_TRUE(std::isnan(nothing.design->PercentBudgetSpent()));
    EXPECT_FALSE(House::IsPositiveShare(House::PercentBudgetSpent()));
}

TEST_F(Furnishing, CheckoutChargesWithoutACartCallbackAndWalksTheLocations) {
    std::vector<std::vector<Slot*>> at;
    // The first option costs 1000, 2000 and 3000 from location to location, so each step of the
    // budget can be told apart.
    for (int i = 0; i < 3; ++i) at.push_back(d.Offer(i, {{G1, 1000 * (i + 1)}, {G2, 50}}));
    d.house()->houseBudget = 10000;
    // The state is set by hand, since the last checkout moves the game on from Design to EndGame.
    GameManager::Instance()->gameState = GameState::Design;
    d.OpenDesign();
    EXPECT_TRUE(d.screen->gameObject()->activeSelf());
    EXPECT_EQ(d.screen->totalBudgetText->text, "$10.0K");
    Listener* heard = MakeListener();
    d.design->OnCartBudgetChanged.AddListener(heard, &Listener::OnCart);
    d.design->OnBudgetChanged.AddListener(heard, &Listener::OnBudget);

    for (int i = 0; i < 3; ++i) {
        // The same button carries the next location's first option after each checkout.
        EXPECT_EQ(d.items[0]->AttachedSlot(), at[static_cast<size_t>(i)][0]);
        d.items[0]->OnButtonPressed();
        // The press above raises a cart callback of its own; clearing it leaves only what the
        // checkout might raise.
        heard->carts.clear();
        EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::Design) << i;
        d.screen->OnCheckoutButtonPressed();
        EXPECT_TRUE(heard->carts.empty());  // emptying the cart raises no cart callback
        EXPECT_TRUE(d.design->ItemsInCart.empty());
        EXPECT_EQ(d.screen->ItemsInCartShown(), 0);
    }
    // 10000 less 1000, then 2000, then 3000. Each checkout reports the new budget once.
    EXPECT_EQ(heard->budgets, (std::vector<int32_t>{9000, 7000, 4000}));
    EXPECT_EQ(d.design->TotalBudgetSpent(), 6000);
    // The third checkout ended the design: the rewards screen replaced the designer.
    EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::EndGame);
    EXPECT_FALSE(d.screen->gameObject()->activeSelf());
    EXPECT_TRUE(d.rewards->gameObject()->activeSelf());
    EXPECT_EQ(d.rewards->shareText->text, "60% of the budget spent");
    // Bought options stay in the house.
    for (auto& options : at) EXPECT_TRUE(options[0]->IsActive);
}

TEST_F(Furnishing, CountFollowsASwapWithinAGroup) {
    auto opts = d.Offer(0, {{G1, 100}, {G1, 200}, {G2, 300}});
    d.house()->houseBudget = 1000;
    d.OpenDesign();
    Listener* heard = MakeListener();
    heard->screen = d.screen;
    // This puts 100 and 300 into the cart, one option from each group, for a total of 400.
    d.items[0]->OnButtonPressed();
    d.items[2]->OnButtonPressed();
    EXPECT_EQ(d.screen->ItemsInCartShown(), 2);
    EXPECT_EQ(d.screen->itemsInCartText->text, "2");
    // The displaced option leaves the cart after the screen has counted the new one.
    d.design->OnCartBudgetChanged.AddListener(heard, &Listener::OnCart);
    d.items[1]->OnButtonPressed();
    // Two callbacks come from one press. Adding 200 makes 600 while the screen still shows 2;
    // removing the displaced 100 makes 500 while it shows 3. Only after that does the count settle
    // at 2. Code that reads the count inside a cart callback sees these steps in between.
    EXPECT_EQ(heard->counts, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(heard->carts, (std::vector<int32_t>{600, 500}));
    EXPECT_EQ(d.screen->ItemsInCartShown(), 2);
    // The new option goes to the end of the list, so the swap also changes the order.
    EXPECT_EQ(d.screen->activeSlots, (std::vector<Slot*>{opts[2], opts[1]}));
    EXPECT_EQ(d.screen->currentCartBudgetText->text, "$500");
}

TEST_F(Furnishing, ACannotAffordPressChangesNothing) {
    std::vector<std::string> errors;
    // The sound system is started here because this test checks which sounds were played.
    ASSERT_TRUE(Audio::Boot(OPENHOUSE_SOURCE_DIR "/data/sounds", true, errors));
    auto opts = d.Offer(0, {{G1, 700}, {G2, 400}, {G3, 100}});
    d.house()->houseBudget = 1000;
    d.OpenDesign();
    d.items[0]->OnButtonPressed();
    // The first press may have made sounds, so the record is cleared to leave only those of the
    // refused press.
    Audio::ClearPlayed();
    // 1000 - 700 leaves 300, which does not cover the 400.
    ASSERT_EQ(d.items[1]->ShownStatus(), PlotUpgradeStatus::NoAfford);
    EXPECT_TRUE(d.items[1]->buttonCantAfford->gameObject()->activeSelf());
    EXPECT_FALSE(d.items[1]->buttonAdd->gameObject()->activeSelf());
    EXPECT_TRUE(d.items[0]->buttonRemove->gameObject()->activeSelf());
    // Copied before the press, so the comparison below is with the text as it stood then.
    const std::string cart = d.screen->currentCartBudgetText->text;
    d.items[1]->OnButtonPressed();
    EXPECT_FALSE(opts[1]->IsActive);
    EXPECT_EQ(d.screen->ItemsInCartShown(), 1);
    EXPECT_EQ(d.screen->currentCartBudgetText->text, cart);
    EXPECT_EQ(d.items[1]->ShownStatus(), PlotUpgradeStatus::NoAfford);
    EXPECT_EQ(Cart(), 700);
    EXPECT_EQ(d.design->Budget(), 1000);
    // The press is still answered: a sound, and a line saying why.
    EXPECT_EQ(Audio::Played(), (std::vector<std::string>{"denied"}));
    EXPECT_EQ(d.screen->deniedText->text, "Over what the cart leaves");
}

TEST(FurnishingDenied, TheLineSaysWhatStandsInTheWay) {
    struct Case {
        int32_t cost;
        int64_t budget;
        const char* why;
    };
    // The cost is compared with the budget alone, without the cart: 1001 is over 1000, while 1000
    // is not. An option that was refused although the budget covers it must then be blocked by
    // what is in the cart.
    for (const Case& c :
         {Case{1200, 1000, "Over the budget left"}, Case{1001, 1000, "Over the budget left"},
          Case{1000, 1000, "Over what the cart leaves"},
          Case{300, 1000, "Over what the cart leaves"}}) {
        Slot option;
        option.cost = c.cost;
        EXPECT_EQ(DesignerUICanvas::WhyDenied(option, c.budget), c.why) << c.cost;
    }
}

TEST_F(Furnishing, RoomCountAndWhatTheCartLeavesFollowThePlayer) {
    std::vector<std::vector<Slot*>> at;
    for (int i = 0; i < 3; ++i) at.push_back(d.Offer(i, {{G1, 1500}, {G2, 250}}));
    d.house()->houseBudget = 10000;
    GameManager::Instance()->gameState = GameState::Design;
    d.OpenDesign();
    EXPECT_EQ(d.screen->roomCountText->text, "Room 1 of 3");
    EXPECT_EQ(d.screen->afterCartText->text, "Leaves $10.0K");
    d.items[0]->OnButtonPressed();
    EXPECT_EQ(d.screen->afterCartText->text, "Leaves $8.5K");
    d.items[1]->OnButtonPressed();
    // 10000 - 1500 - 250 = 8250, cut to $8.2K and not rounded up.
    EXPECT_EQ(d.screen->afterCartText->text, "Leaves $8.2K");
    d.items[0]->OnButtonPressed();  // taken out again
    EXPECT_EQ(d.screen->afterCartText->text, "Leaves $9.7K");
    d.screen->OnCheckoutButtonPressed();
    EXPECT_EQ(d.screen->roomCountText->text, "Room 2 of 3");
    // Checkout moves the 250 from the cart to the budget: 9750 with an empty cart leaves the same
    // amount as 10000 with 250 in it.
    EXPECT_EQ(d.screen->afterCartText->text, "Leaves $9.7K");
    d.screen->OnCheckoutButtonPressed();
    EXPECT_EQ(d.screen->roomCountText->text, "Room 3 of 3");
}

TEST_F(Furnishing, PriceAndPictureArriveWithTheEntranceAndUnusedButtonsHide) {
    auto opts = d.Offer(0, {{G1, 1234}, {G2, 50}});
    opts[0]->displaySprite = "pictures/design/sofa.png";
    d.OpenDesign();
    // Called directly in place of the animation, as the price and picture are filled in when the
    // entrance starts.
    d.items[0]->OnEntranceAnimationStarted();
    // Prices on buttons carry two decimals, unlike the single one of the budget line.
    EXPECT_EQ(d.items[0]->costText->text, "$1.23K");
    EXPECT_EQ(d.items[0]->displayItemImage->picture, "pictures/design/sofa.png");
    // Two options on three buttons leave the third with nothing to show.
    EXPECT_FALSE(d.items[2]->gameObject()->activeSelf());
    EXPECT_TRUE(d.items[1]->gameObject()->activeSelf());
}

// A canvas that notes whether the customer already stood in the house when it was put away.
class ProbeCanvas final : public UICanvasElement {
    OPENHOUSE_TYPE(ProbeCanvas)
public:
    VirtualCamera* inside = nullptr;
    int deactivations = 0;
    bool insideOnAtDeactivate = false;
    void Activate() override {}
    void Deactivate() override {
        ++deactivations;
        // Overwritten at each call, so it describes the latest time the canvas was put away.
        // Without a camera it stays false.
        insideOnAtDeactivate = inside && inside->enabled();
    }
};
OPENHOUSE_REGISTER(ProbeCanvas, UICanvasElement) {}

TEST_F(Furnishing, EndScreenIsActiveBeforeTheCustomerReacts) {
    auto* probe = d.street.f.CodeScene().CreateObject("probe")->AddComponent<ProbeCanvas>();
    probe->inside = d.house()->insideOverviewCamera.Get();
    // Added to the registry by hand, because the fixture has already filled the list with its own
    // two screens.
    d.registry->allCanvases.emplace_back(probe);
    d.Offer(0, {{G1, 10}});
    d.street.select->currentFocus = 0;
    GameManager::Instance()->gameState = GameState::Design;
    GameManager::Instance()->NextState();
    EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::EndGame);
    // Without this check the next one could pass on the flag's starting value, with Deactivate
    // never called.
    EXPECT_GE(probe->deactivations, 1);
    EXPECT_FALSE(probe->insideOnAtDeactivate);
    // Together with the flag this fixes the order: the camera was off when the canvases changed
    // and is on after the state change.
    EXPECT_TRUE(probe->inside->enabled());
}

TEST(FurnishingBareHouse, EndScreenStaysInFrontOfAHouseWithoutLocations) {
    // No locations at all, so there is no room for the designer to open on.
    DesignStreet bare(0);
    bare.street.select->currentFocus = 0;
    // The test starts one state earlier, in Dialogue, so that the whole way through opening the
    // decorator is covered.
    GameManager::Instance()->gameState = GameState::Dialogue;
    GameManager::Instance()->OpenInteriorDecorator();
    // With nothing to furnish, the single call runs straight through to the end of the game.
    EXPECT_EQ(GameManager::Instance()->CurrentState(), GameState::EndGame);
    EXPECT_TRUE(bare.rewards->gameObject()->activeSelf());
    // The designer must not be shown after the rewards screen, or it would cover the end of the
    // game.
    EXPECT_FALSE(bare.screen->gameObject()->activeSelf());
}

}  // namespace
}  // namespace openhouse
