// The dialogue generator: desires, steps and their decoys, the step queue, the response.
#include "dialogue/dialogue_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "dialogue/speech_bubble.h"
#include "dialogue_fixture.h"
#include "platform/scene/asset.h"

namespace openhouse {
namespace {

using Options = std::vector<Handle<DialogueOption>>;

bool Contains(const Options& list, const DialogueOption* o) {
    // Options are matched by identity: two separate assets with the same text count as different.
    for (auto& h : list)
        if (h.Get() == o) return true;
    return false;
}

// Boots only as far as the office, with the customer present but no dialogue started, so each test
// builds and advances the step queue itself.
class Generation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.Boot()); }
    DialogueManager& m() { return *game.manager(); }
    Client& client() { return *game.client(); }
    // The catalogue's first n options.
    Options FirstOptions(size_t n) {
        // The iterator arithmetic has no bounds check, so n must not exceed the size of the list
        // as it is now, including after a test has shortened it.
        Options out(m().dialogueOptions.begin(), m().dialogueOptions.begin() + n);
        return out;
    }
    // Drains the queue from wherever it stands: steps already advanced past are not returned. Each
    // step is copied, because CurrentBranch() follows the manager's current step, which the next
    // Advance() changes.
    std::vector<DialogueStep> TakeAll() {
        std::vector<DialogueStep> steps;
        while (m().Advance()) steps.push_back(*m().CurrentBranch());
        return steps;
    }
    testing::DialogueInGame game;
};

TEST_F(Generation, EveryClientHasThreeDifferentDesiresFromTheCatalogue) {
    EXPECT_EQ(client().Traits.size(), 3u);
    // The draw is random, so one run proves little; repeating it gives a duplicate or missing
    // desire many chances to show.
    for (int run = 0; run < 200; ++run) {
        Options traits = m().GenerateTraits();
        ASSERT_EQ(traits.size(), 3u);
        std::set<const DialogueOption*> distinct;
        for (auto& t : traits) {
            ASSERT_NE(t.Get(), nullptr);
            EXPECT_TRUE(Contains(m().dialogueOptions, t.Get()));
            distinct.insert(t.Get());
        }
        EXPECT_EQ(distinct.size(), 3u);
    }
}

TEST_F(Generation, EachStepOffersItsDesireAndTwoDecoysThatAreNoDesire) {
    for (int run = 0; run < 100; ++run) {
        // The desires must be in place before GenerateBranches(), which builds the steps from the
        // client's Traits.
        client().Traits = m().GenerateTraits();
        m().GenerateBranches();
        std::vector<DialogueStep> steps = TakeAll();
        ASSERT_EQ(steps.size(), 3u);
        for (size_t i = 0; i < steps.size(); ++i) {
            const DialogueStep& s = steps[i];
            EXPECT_EQ(s.ClientOption, client().Traits[i]) << "steps follow the desires' order";
            ASSERT_EQ(s.Options.size(), 3u);
            // Checked with ASSERT because the next line casts the position to an unsigned index,
            // where a negative value would become a huge one.
            ASSERT_GE(s.CorrectOption(), 0);
            EXPECT_EQ(s.Options[static_cast<size_t>(s.CorrectOption())], s.ClientOption);
            std::vector<const DialogueOption*> decoys;
            for (auto& o : s.Options)
                if (o != s.ClientOption) decoys.push_back(o.Get());
            ASSERT_EQ(decoys.size(), 2u);
            EXPECT_NE(decoys[0], decoys[1]);
            for (const DialogueOption* d : decoys) EXPECT_FALSE(Contains(client().Traits, d));
        }
    }
}

TEST_F(Generation, ACatalogueOfFiveOffersTheSameDecoysAtEveryStepWithTheDesireAnywhere) {
    // Five options less three desires leaves exactly two, so the decoys are forced and only the
    // order of the buttons can vary.
    m().dialogueOptions = FirstOptions(5);
    std::set<int32_t> positions;
    for (int run = 0; run < 60; ++run) {
        client().Traits = m().GenerateTraits();
        std::set<const DialogueOption*> rest;
        for (auto& o : m().dialogueOptions)
            if (!Contains(client().Traits, o.Get())) rest.insert(o.Get());
        ASSERT_EQ(rest.size(), 2u);
        m().GenerateBranches();
        for (const DialogueStep& s : TakeAll()) {
            std::set<const DialogueOption*> decoys;
            for (auto& o : s.Options)
                if (o != s.ClientOption) decoys.insert(o.Get());
            EXPECT_EQ(decoys, rest);
            positions.insert(s.CorrectOption());
        }
    }
    // Over 60 runs of three steps, 180 in all, the desire must have appeared at each of the three
    // positions at least once.
    EXPECT_EQ(positions, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(Generation, AnOptionListedTwiceCanComeBackAsADecoy) {
    Options five = FirstOptions(4);
    Handle<DialogueOption> a = five[0], b = five[1], c = five[2], d = five[3];
    // Assigned straight to the manager, this list bypasses the load check, which would refuse it:
    // five entries, but only four different ones.
    m().dialogueOptions = {a, a, b, c, d};
    client().Traits = {a, b, c};
    m().GenerateBranches();
    std::vector<DialogueStep> steps = TakeAll();
    ASSERT_EQ(steps.size(), 3u);
    // Only the first "a" is taken out for the desire: the second one and "d" are the decoys.
    for (const DialogueStep& s : steps) {
        EXPECT_TRUE(Contains(s.Options, d.Get()));
        EXPECT_TRUE(Contains(s.Options, a.Get()));
    }
    EXPECT_EQ(steps[1].ClientOption, b);
    // A multiset keeps repeats, so a step offering "a" twice would fail here where a plain set
    // would hide it.
    std::multiset<const DialogueOption*> offered;
    for (auto& o : steps[1].Options) offered.insert(o.Get());
    EXPECT_EQ(offered, (std::multiset<const DialogueOption*>{a.Get(), b.Get(), d.Get()}));
}

TEST_F(Generation, AdvanceAfterTheThirdStepKeepsTheThirdOnScreen) {
    m().GenerateBranches();
    ASSERT_TRUE(m().Advance());
    EXPECT_FALSE(m().IsLastBranch());
    ASSERT_TRUE(m().Advance());
    ASSERT_TRUE(m().Advance());
    EXPECT_TRUE(m().IsLastBranch());
    const DialogueOption* third = m().CurrentBranch()->ClientOption.Get();
    EXPECT_EQ(third, client().Traits[2].Get());
    EXPECT_FALSE(m().Advance());
    EXPECT_EQ(m().CurrentBranch()->ClientOption.Get(), third);
    EXPECT_EQ(m().CurrentStepIndex(), 2);
}

// One of three steps is taken, leaving two queued. If the second build appended to them, TakeAll()
// would return five instead of three.
TEST_F(Generation, BuildingTheStepsAgainReplacesEveryQueuedStep) {
    m().GenerateBranches();
    ASSERT_TRUE(m().Advance());
    m().GenerateBranches();
    EXPECT_EQ(TakeAll().size(), 3u);
}

TEST_F(Generation, ACatalogueTooSmallStartsNothing) {
    // Copied before the catalogue is cut to two, since FirstOptions() reads the current list and
    // could not supply four afterwards.
    const Options four = FirstOptions(4);
    m().dialogueOptions = FirstOptions(2);
    // With fewer than three options the result is empty, not a shorter list of desires.
    EXPECT_TRUE(m().GenerateTraits().empty());
    m().dialogueOptions = four;  // three desires, one decoy
    client().Traits = m().GenerateTraits();
    m().StartDialogue();
    EXPECT_TRUE(game.f.Logged("DialogueManager: no dialogue to start"));
    EXPECT_EQ(m().CurrentBranch(), nullptr);
    EXPECT_FALSE(game.panel()->gameObject()->activeSelf());
}

TEST_F(Generation, AStepAnswersForItsThreeButtonsOnly) {
    m().GenerateBranches();
    ASSERT_TRUE(m().Advance());
    const DialogueStep& step = *m().CurrentBranch();
    for (int32_t button = 0; button < 3; ++button) {
        Handle<DialogueOption> chosen;
        EXPECT_EQ(step.IsCorrectOption(button, chosen), button == step.CorrectOption());
        EXPECT_EQ(chosen, step.Options[static_cast<size_t>(button)]);
    }
    // Starts out filled, so the null check below proves that the failed lookup clears it.
    Handle<DialogueOption> chosen = step.ClientOption;
    EXPECT_FALSE(step.IsCorrectOption(3, chosen));
    EXPECT_EQ(chosen.Get(), nullptr);
    EXPECT_TRUE(game.f.Logged("DialogueStep: no option at position 3"));
}

TEST(DialogueResponse, TheFirstArgumentChangesNothing) {
    testing::DialogueInGame game;
    ASSERT_TRUE(game.Open());
    UILabel* line = game.panel()->speechBubble->textbox.Get();
    for (bool correct : {true, false}) {
        // A copy of the generator's state, not a reference: putting it back before each later call
        // repeats the same draw, so a different line could only come from the option argument.
        const SystemRandom before = DialogueManager::ResponseRandom();
        game.manager()->ShowResponse(0, correct);
        const std::string first = line->text;
        const auto& lines =
            correct ? DialogueOption::PositiveResponse : DialogueOption::NegativeResponse;
        EXPECT_NE(std::find(lines.begin(), lines.end(), first), lines.end()) << first;
        // Includes values that are no button position, -4 and 99, which must neither fail nor
        // alter the wording.
        for (int32_t option : {1, 2, -4, 99}) {
            DialogueManager::ResponseRandom() = before;
            game.manager()->ShowResponse(option, correct);
            EXPECT_EQ(line->text, first) << "option " << option;
        }
    }
}

}  // namespace
}  // namespace openhouse
