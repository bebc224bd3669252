// The dialogue generator and sequencer.
#include "dialogue/dialogue_manager.h"

#include "customers/client.h"
#include "customers/realtor_manager.h"
#include "dialogue/dialogue_actor.h"
#include "dialogue/dialogue_panel.h"
#include "flow/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/type_builder.h"
#include "presentation/misc_utility.h"
#include "presentation/singleton.h"
#include "presentation/ui_canvas_manager.h"

namespace openhouse {

// Draws desires from the catalogue, turns them into shuffled steps and hands these out one by one.
// The three desires from GenerateTraits must be in the current client's Traits before
// StartDialogue runs. StartDialogue queues the steps, resets the progress and opens the panel;
// Advance then moves the front step into currentBranch_. GenerateTraits and GenerateBranches share
// dialogueOptionPool as working space, and each refills it before drawing.
OPENHOUSE_REGISTER(DialogueManager, Component) {
    r.Field("dialogueOptions", &DialogueManager::dialogueOptions)
        .Required()
        .MinDistinct(DialogueManager::kMinimumCatalogue);
    r.Operation("StartDialogue", &DialogueManager::StartDialogue);
    r.Operation("CloseDialogue", &DialogueManager::CloseDialogue);
}

namespace {

constexpr size_t kDesires = 3;
constexpr size_t kDecoys = 2;

// The next n options off the front of the pool, in order.
std::vector<Handle<DialogueOption>> TakeNext(std::deque<Handle<DialogueOption>>& pool, size_t n) {
    std::vector<Handle<DialogueOption>> taken;
    // A pool that runs out yields fewer than n entries without an error, so callers check the size
    // beforehand.
    for (size_t i = 0; i < n && !pool.empty(); ++i) {
        taken.push_back(pool.front());
        pool.pop_front();
    }
    return taken;
}

}  // namespace

// The exclamations draw from their own generator, apart from the shuffles, so that how the
// customer answers never shifts which options come up next.
SystemRandom& DialogueManager::ResponseRandom() {
    // Seeded on the first call and shared from then on.
    static SystemRandom random = SystemRandom::TimeSeeded();
    return random;
}

DialogueManager* DialogueManager::Instance() {
    return Singleton<DialogueManager>::Get();
}

void DialogueManager::Awake() {
    Singleton<DialogueManager>::Register(this);
}

std::vector<Handle<DialogueOption>> DialogueManager::GenerateTraits() {
    if (dialogueOptions.size() < kDesires) {
        Log::Error("DialogueManager: the catalogue holds " +
                   std::to_string(dialogueOptions.size()) + " options, too few for " +
                   std::to_string(kDesires) + " desires");
        return {};
    }
    // Shuffling a copy and taking from the front draws without replacement, so no catalogue
    // position is picked twice.
    auto shuffled = MiscUtility::Shuffled(dialogueOptions);
    dialogueOptionPool.assign(shuffled.begin(), shuffled.end());
    return TakeNext(dialogueOptionPool, kDesires);
}

void DialogueManager::GenerateBranches() {
    // Emptied before any check, so a failed build cannot leave steps of the previous dialogue for
    // StartDialogue to count.
    dialogueBranchPool.clear();
    const Client* client = Client::Current();
    if (!client || client->Traits.size() != kDesires) {
        Log::Error("DialogueManager: the current client has no three desires to talk about");
        return;
    }
    for (const Handle<DialogueOption>& desire : client->Traits) {
        // All three desires are removed from the candidates, not just this step's own, so a desire
        // never serves as a decoy. A catalogue of five different options leaves exactly the two
        // decoys needed.
        std::vector<Handle<DialogueOption>> candidates = dialogueOptions;
        for (const Handle<DialogueOption>& taken : client->Traits) {
            for (auto it = candidates.begin(); it != candidates.end(); ++it) {
                if (*it == taken) {
                    candidates.erase(it);
                    // Leaving the loop is required here: erase invalidates the iterator.
                    break;
                }
            }
        }
        if (candidates.size() < kDecoys) {
            Log::Error(
                "DialogueManager: the catalogue has too few options besides the desires "
                "for two decoys");
            // Steps already built for earlier desires are dropped too: the queue ends up with
            // three steps or none.
            dialogueBranchPool.clear();
            return;
        }
        auto shuffled = MiscUtility::Shuffled(candidates);
        dialogueOptionPool.assign(shuffled.begin(), shuffled.end());
        std::vector<Handle<DialogueOption>> options = TakeNext(dialogueOptionPool, kDecoys);
        // The desire joins after the decoys; without the second shuffle below, it would always sit
        // on the third button.
        options.push_back(desire);
        dialogueBranchPool.emplace_back(desire, MiscUtility::Shuffled(options));
    }
}

void DialogueManager::StartDialogue() {
    GenerateBranches();
    if (dialogueBranchPool.size() != kDesires) {
        Log::Error("DialogueManager: no dialogue to start");
        return;
    }
    DialoguePanel* panel = DialoguePanel::Registered();
    if (!panel) {
        Log::Error("DialogueManager: no dialogue panel is registered to show the dialogue on");
        return;
    }
    // Until the first Advance, CurrentBranch is null again and CurrentStepIndex is -1.
    currentBranch_.reset();
    stepsTaken_ = 0;
    UICanvasManager::Instance()->SetActiveCanvas(panel->Type());
    panel->ResetDialogue();
    panel->DisplayOptions();
    panel->ColorPerks();
}

bool DialogueManager::Advance() {
    if (dialogueBranchPool.empty()) return false;
    // The step is moved out before pop_front destroys its place in the queue. After the third
    // Advance the queue is empty, so IsLastBranch is true while the last step is still on screen.
    currentBranch_ = std::move(dialogueBranchPool.front());
    dialogueBranchPool.pop_front();
    ++stepsTaken_;
    return true;
}

void DialogueManager::ShowResponse(int32_t /*option*/, bool correct) {
    const auto& lines =
        correct ? DialogueOption::PositiveResponse : DialogueOption::NegativeResponse;
    // The bound must match the three entries of both response arrays. The draw happens before the
    // actor is looked up, so a missing actor still uses one up.
    const std::string& text = lines[static_cast<size_t>(ResponseRandom().Next(3))];
    Client* client = Client::Current();
    DialogueActor* actor = client ? client->ClientActor.Get() : nullptr;
    if (!actor) {
        Log::Error("DialogueManager: the customer has no reaction component to answer with");
        return;
    }
    actor->Respond(text, correct);
}

void DialogueManager::CloseDialogue() {
    // A missing level or office skips only the realtor; the panel is hidden regardless. Queued
    // steps and the current one are left as they are.
    if (GameManager* level = GameManager::Instance())
        if (RealtorManager* office = level->realtorManager.Get()) office->HideRealtor();
    if (DialoguePanel* panel = DialoguePanel::Registered()) panel->gameObject()->SetActive(false);
}

}  // namespace openhouse
