// The level's customer record: judging the chosen house and replacing the customer's model.
#include "customers/client.h"

#include <gtest/gtest.h>

#include <set>

#include "customers/realtor_manager.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "platform/scene/animator.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

const char* const kIntakeData = OPENHOUSE_SOURCE_DIR "/tests/customers/data";

class HouseJudgement : public ::testing::Test {
protected:
    // Each call adds a new object to the scene, so several houses can exist side by side and be
    // browsed between. The scene keeps the house; the caller just borrows the pointer.
    House* MakeHouse(int32_t cost, int32_t bedrooms) {
        House* h = f.CodeScene().CreateObject("house")->AddComponent<House>();
        h->Cost = cost;
        h->Bedrooms = bedrooms;
        return h;
    }
    // Members are destroyed in reverse order: the client goes before the profile it points at, and
    // both go before the engine.
    testing::EngineFixture f;
    CustomerProfile profile;
    Client client;
};

TEST_F(HouseJudgement, BoundsAreInclusive) {
    struct Case {
        int32_t budget, wanted, cost, bedrooms;
        bool costMet, bedroomsMet;
    };
    // The cost may be at most the budget and the bedrooms at least those wanted. The second row
    // misses both by one: 250001 is over 250000, and 2 is under 3. In the last, even a free house
    // is over a budget of -5.
    const Case cases[] = {
        {250000, 3, 250000, 3, true, true},  // exactly the budget, exactly the bedrooms
        {250000, 3, 250001, 2, false, false},
        {250000, 3, 100000, 5, true, true},
        {0, 0, 0, 0, true, true},
        {-5, 1, 0, 0, false, false},
    };
    // Set once: the client refers to this profile, so the values changed in the loop count at the
    // next question.
    client.Profile = &profile;
    for (const Case& c : cases) {
        profile.Budget = c.budget;
        profile.Bedrooms = c.wanted;
        client.SelectedHouse = MakeHouse(c.cost, c.bedrooms);
        EXPECT_EQ(client.CostMet(), c.costMet) << c.budget << " vs " << c.cost;
        EXPECT_EQ(client.BedroomsMet(), c.bedroomsMet) << c.wanted << " vs " << c.bedrooms;
    }
}

TEST_F(HouseJudgement, NoHouseOrProfileMeetsNothing) {
    profile.Budget = 1000000;
    client.Profile = &profile;
    EXPECT_FALSE(client.CostMet());
    EXPECT_FALSE(client.BedroomsMet());
    // The other half: a house at 1 with 10 bedrooms would suit nearly anyone, so the refusal can
    // come just from the missing profile.
    client.Profile.Reset();
    client.SelectedHouse = MakeHouse(1, 10);
    EXPECT_FALSE(client.CostMet());
    EXPECT_FALSE(client.BedroomsMet());
}

TEST_F(HouseJudgement, FlagsKeepTheHouseInFocusWhenChosen) {
    profile.Budget = 300000;
    profile.Bedrooms = 2;
    client.Profile = &profile;
    House* affordable = MakeHouse(280000, 2);
    House* tooDear = MakeHouse(320000, 1);

    client.SelectedHouse = affordable;  // browsed past
    client.SelectedHouse = tooDear;     // in focus when chosen
    // Stores the answers for the house selected at this moment: 320000 is over the budget of
    // 300000 and 1 bedroom is under 2, so both flags are false although the house before met both.
    client.SetHouseFlags();
    EXPECT_FALSE(client.CouldAfford);
    EXPECT_FALSE(client.HasEnoughBedrooms);

    // Browsing on afterwards changes the live answers, not the stored ones.
    client.SelectedHouse = affordable;
    EXPECT_TRUE(client.CostMet());
    EXPECT_FALSE(client.CouldAfford);
}

class ClientModel : public ::testing::Test {
protected:
    // The order matters: the data is booted, a frame lets the level start, and then the manager,
    // its client and the anchor can be looked up. A failed ASSERT here keeps the test body from
    // running on null pointers.
    void SetUp() override {
        ASSERT_TRUE(f.BootData(kIntakeData));
        f.Frames(1);  // the level starts: the customer arrives in the office
        level = GameManager::Instance();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->CurrentClient, nullptr);
        anchor = level->realtorManager->characterSpace.Get();
        ASSERT_NE(anchor, nullptr);
    }
    testing::EngineFixture f;
    GameManager* level = nullptr;
    GameObject* anchor = nullptr;
};

TEST_F(ClientModel, ArrivalPlacesOneModelUnderTheAnchor) {
    Client& client = *level->CurrentClient;
    ASSERT_EQ(anchor->children().size(), 1u);
    EXPECT_EQ(client.ClientModel.Get(), anchor->children()[0].get());
}

TEST_F(ClientModel, SpawningTwiceLeavesOnlyTheSecondModel) {
    Client& client = *level->CurrentClient;
    // The arrival has already placed a model, so this call replaces that one and the next call
    // replaces this one.
    client.SpawnClient(anchor);
    GameObject* first = client.ClientModel.Get();
    client.SpawnClient(anchor);
    GameObject* second = client.ClientModel.Get();

    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->IsAlive());
    // No frame runs between the spawn and this check, so the old model has to leave the anchor at
    // once and not at the end of a frame.
    ASSERT_EQ(anchor->children().size(), 1u);
    EXPECT_EQ(anchor->children()[0].get(), second);
    // The reaction component of the second model, driving that model's animator.
    ASSERT_EQ(client.ClientActor.Get(), second->GetComponent<DialogueActor>());
    EXPECT_EQ(client.ClientActor->anim.Get(), second->GetComponent<Animator>());
    EXPECT_TRUE(second->GetComponent<Animator>()->enabled());
}

TEST_F(ClientModel, FrozenModelHasItsAnimatorOff) {
    // A local handle that starts at the arrival's model. The manager's SpawnClient works on the
    // slot it is given, so the test reads the new model from here and not from the client.
    Handle<GameObject> slot = level->CurrentClient->ClientModel;
    level->SpawnClient(anchor, slot, /*freezeAnimations=*/true);
    ASSERT_NE(slot.Get(), nullptr);
    EXPECT_FALSE(slot->GetComponent<Animator>()->enabled());
    // The slot's old model is gone, the new one stands under the anchor.
    EXPECT_EQ(anchor->children().size(), 1u);
}

TEST_F(ClientModel, ModelsComeFromTheProfilesTemplates) {
    std::set<std::string> seen;
    Client& client = *level->CurrentClient;
    // The template is drawn at random, hence the many spawns: with an even choice between two, 40
    // draws would miss one of them about once in 2^39 runs.
    for (int i = 0; i < 40; ++i) {
        client.SpawnClient(anchor);
        seen.insert(client.ClientModel->name);
    }
    // The set drops repeats, and comparing it whole also fails on a name from outside the
    // profile's templates.
    EXPECT_EQ(seen, (std::set<std::string>{"model_a", "model_b"}));
}

TEST_F(ClientModel, DestroyingTheModelEmptiesTheSlot) {
    Client& client = *level->CurrentClient;
    // The handle must read as null and the anchor must be empty straight away, without a frame in
    // between.
    client.DestroyClientModel();
    EXPECT_EQ(client.ClientModel.Get(), nullptr);
    EXPECT_TRUE(anchor->children().empty());
    client.DestroyClientModel();  // nothing left: no effect
    EXPECT_TRUE(anchor->children().empty());
}

}  // namespace
}  // namespace openhouse
