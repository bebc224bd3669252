// The dialogue generator: draws a customer's three desires, builds the three steps of the
// dialogue (each desire with two decoys), hands them to the dialogue screen one at a time and
// picks the customer's exclamation after every pick.
//
//   client->Traits = DialogueManager::Instance()->GenerateTraits();   // the client's record
//   DialogueManager::Instance()->StartDialogue();                     // entering Dialogue
//   if (manager->Advance()) options->SetOptions(*manager->CurrentBranch());
//
// A single-instance scene component; the catalogue `dialogueOptions` is authored with the
// scene and must name at least five different options (checked when the data is loaded).
// Shuffles use MiscUtility's shared generator; the exclamation comes from a generator of its
// own. Steps are plain records owned here and live until the next dialogue or the reload.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "dialogue/dialogue_option.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace openhouse {

class DialogueManager final : public Component {
    OPENHOUSE_TYPE(DialogueManager)
public:
    // Three desires and two decoys for every step.
    static constexpr size_t kMinimumCatalogue = 5;

    std::vector<Handle<DialogueOption>> dialogueOptions;  // the catalogue, authored

    static DialogueManager* Instance();
    // The class-wide generator of the customer's exclamations (time-seeded, or from --seed);
    // tests copy it to replay a draw.
    static SystemRandom& ResponseRandom();

    // Three catalogue entries in random order; an empty list (and an error) when the
    // catalogue holds fewer than three.
    std::vector<Handle<DialogueOption>> GenerateTraits();
    // Builds the current client's three steps, dropping any left from before. With too few
    // candidates for a step's decoys it logs an error and leaves no step queued.
    void GenerateBranches();
    // Builds the steps and shows the first on the plain dialogue panel.
    void StartDialogue();
    // Takes the next step; false (CurrentBranch unchanged) when none is left.
    bool Advance();
    bool IsLastBranch() const { return dialogueBranchPool.empty(); }
    // The customer's exclamation for a pick; `option` has no effect on it.
    void ShowResponse(int32_t option, bool correct);
    void CloseDialogue();

    // The step on screen; null before the first Advance.
    const DialogueStep* CurrentBranch() const {
        return currentBranch_ ? &*currentBranch_ : nullptr;
    }
    // 0 for the first step on screen, 1 and 2 for the next; -1 before the first.
    int32_t CurrentStepIndex() const { return stepsTaken_ - 1; }

    void Awake() override;

private:
    std::deque<Handle<DialogueOption>> dialogueOptionPool;
    std::deque<DialogueStep> dialogueBranchPool;
    std::optional<DialogueStep> currentBranch_;
    int32_t stepsTaken_ = 0;
};

}  // namespace openhouse
