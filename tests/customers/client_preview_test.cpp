// Choosing each level's customer type: never one of the two before while others are left,
// across scene reloads.
#include "customers/client_preview.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/scene/scene.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

const char* const kIntakeData = OPENHOUSE_SOURCE_DIR "/tests/customers/data";

class CustomerTypes : public ::testing::Test {
protected:
    void SetUp() override {
        f.options.firstScene = "Choice";
        ASSERT_TRUE(f.BootData(kIntakeData));
        // Left over from earlier tests in this process; a fresh run starts empty.
        ClientPreview::PreviouslyChosen().clear();
    }
    // One level per entry: the scene's chooser offers its first `offered` profiles, then the
    // scene is loaded again as between two levels.
    std::vector<CustomerProfile*> PlayLevels(size_t offered, int levels) {
        std::vector<CustomerProfile*> picks;
        const ClientPreview* previous = nullptr;
        for (int i = 0; i < levels; ++i) {
            auto* preview = SceneManager::FindFirstObjectOfType<ClientPreview>();
            EXPECT_NE(preview, previous);  // a fresh scene every level
            previous = preview;
            preview->availableProfiles.resize(offered);
            picks.push_back(preview->ChooseRandom());
            EXPECT_NE(picks.back(), nullptr);
            SceneManager::LoadScene("Choice");
            f.Frames(1);
        }
        return picks;
    }
    testing::EngineFixture f;
};

TEST_F(CustomerTypes, OneProfileComesEveryLevel) {
    auto picks = PlayLevels(1, 5);
    for (CustomerProfile* p : picks) EXPECT_EQ(p, picks[0]);
    EXPECT_EQ(picks[0]->assetId, "assets/customers/p1");
}

TEST_F(CustomerTypes, TwoProfilesAlternateInPairs) {
    auto picks = PlayLevels(2, 12);
    // The queue is emptied before every odd level; the level after it gets the other type.
    for (size_t i = 1; i < picks.size(); i += 2) EXPECT_NE(picks[i], picks[i - 1]) << i;
}

TEST_F(CustomerTypes, ThreeProfilesFollowAFixedCycle) {
    auto picks = PlayLevels(3, 12);
    EXPECT_EQ(std::set<CustomerProfile*>(picks.begin(), picks.begin() + 3).size(), 3u);
    for (size_t i = 3; i < picks.size(); ++i) EXPECT_EQ(picks[i], picks[i - 3]) << i;
}

TEST_F(CustomerTypes, FourProfilesNeverRepeatEitherOfTheLastTwo) {
    auto picks = PlayLevels(4, 16);
    EXPECT_NE(picks[1], picks[0]);
    for (size_t i = 2; i < picks.size(); ++i) {
        EXPECT_NE(picks[i], picks[i - 1]) << i;
        EXPECT_NE(picks[i], picks[i - 2]) << i;
    }
    EXPECT_LE(ClientPreview::PreviouslyChosen().size(), 2u);
}

TEST_F(CustomerTypes, EveryOfferedTypeTurnsUp) {
    auto picks = PlayLevels(4, 16);
    EXPECT_EQ(std::set<CustomerProfile*>(picks.begin(), picks.end()).size(), 4u);
}

TEST_F(CustomerTypes, QueueHoldsTheTwoMostRecentOldestFirst) {
    auto picks = PlayLevels(4, 3);
    const auto& recent = ClientPreview::PreviouslyChosen();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].Get(), picks[1]);
    EXPECT_EQ(recent[1].Get(), picks[2]);
}

TEST_F(CustomerTypes, NothingToChooseFromIsReported) {
    auto* preview = SceneManager::FindFirstObjectOfType<ClientPreview>();
    preview->availableProfiles.clear();
    EXPECT_EQ(preview->ChooseRandom(), nullptr);
    EXPECT_TRUE(f.Logged("ClientPreview: no customer profile left to choose from"));
}

}  // namespace
}  // namespace openhouse
