// Teaches the player bot the dialogue screen: at each step it reads the customer's desire off
// the screen and presses the option button that matches it most of the time, a wrong one now
// and then, so that both of the customer's reactions come up in long runs. It presses through
// the pointer like every other choice of the bot.
#include <vector>

#include "app/player_bot.h"
#include "dialogue/dialogue_manager.h"
#include "dialogue/dialogue_panel.h"
#include "flow/game_manager.h"

namespace openhouse {

namespace {

constexpr int32_t kRightPercent = 70;  // how often the bot picks the option the customer wants

int ChooseOption(const std::vector<UISystem::Pressable>& pressable, SystemRandom& random) {
    GameManager* level = GameManager::Instance();
    if (!level || level->CurrentState() != GameState::Dialogue) return -1;
    DialoguePanel* panel = DialoguePanel::Registered();
    const DialogueManager* manager = DialogueManager::Instance();
    const DialogueStep* step = manager ? manager->CurrentBranch() : nullptr;
    const DialogueOptionsSet* set = panel ? panel->dialogueOptionSet.Get() : nullptr;
    if (!set || !step) return -1;

    // The on-screen buttons of the option set, with whether each shows the wanted option.
    std::vector<int> right, wrong;
    for (size_t i = 0; i < pressable.size(); ++i) {
        for (int32_t b = 0; b < 3; ++b) {
            if (pressable[i].button != set->Button(b)) continue;
            const DialogueButton* contents = set->Option(b);
            const bool wanted = contents && contents->Option() == step->ClientOption.Get();
            (wanted ? right : wrong).push_back(static_cast<int>(i));
        }
    }
    if (right.empty() && wrong.empty()) return -1;
    const bool pickRight = random.Next(100) < kRightPercent;
    if ((pickRight && !right.empty()) || wrong.empty()) return right.front();
    return wrong[static_cast<size_t>(random.Next(static_cast<int32_t>(wrong.size())))];
}

[[maybe_unused]] const bool registered = (PlayerBot::AddChooser(ChooseOption), true);

}  // namespace

}  // namespace openhouse
