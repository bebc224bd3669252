// Teaches the player bot the house selection: browse a few houses, then choose the one that
// suits the customer most of the time and a decoy now and then, so that both of the
// customer's answers come up in long runs. It reads the screen as a player would (the panel's
// buttons, the house in focus and the customer's wishes) and presses through the pointer.
#include <vector>

#include "app/player_bot.h"
#include "customers/client.h"
#include "flow/game_manager.h"
#include "houses/house_manager.h"
#include "houses/house_select.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace openhouse {

namespace {

constexpr int32_t kSuitingPercent = 80;  // how often the bot looks for a house that suits
constexpr int32_t kMinBrowses = 1;
constexpr int32_t kBrowseSpread = 3;  // extra browses before it starts judging

// One plan per opening of the selection; a reloaded scene brings a new panel.
struct Plan {
    Handle<HouseSelectPanel> panel;
    bool wantSuiting = true;
    int32_t browsesLeft = 0;
    int32_t searched = 0;
};

Plan& CurrentPlan() {
    static Plan plan;
    return plan;
}

bool Selects(const UIButton* button) {
    for (const PersistentCall& call : button->onClickCalls)
        if (call.operation == "Select") return true;
    return false;
}

int ChooseHouse(const std::vector<UISystem::Pressable>& pressable, SystemRandom& random) {
    GameManager* level = GameManager::Instance();
    if (!level || level->CurrentState() != GameState::HouseSelect) return -1;
    HouseSelectPanel* panel = SceneManager::FindFirstObjectOfType<HouseSelectPanel>();
    if (!panel) return -1;
    int next = -1, choose = -1;
    for (size_t i = 0; i < pressable.size(); ++i) {
        const UIButton* button = pressable[i].button;
        if (button == panel->nextButton.Get())
            next = static_cast<int>(i);
        else if (Selects(button))
            choose = static_cast<int>(i);
    }
    if (choose < 0) return -1;
    // The browse buttons come back once the card has the next house: until then the player
    // watches the street go by rather than choosing what is half shown.
    if (next < 0 && panel->nextButton.Get() && panel->nextButton->isActiveAndEnabled())
        return PlayerBot::kWait;

    Plan& plan = CurrentPlan();
    if (plan.panel.Get() != panel) {
        plan.panel = panel;
        plan.wantSuiting = random.Next(100) < kSuitingPercent;
        plan.browsesLeft = kMinBrowses + random.Next(kBrowseSpread);
        plan.searched = 0;
    }
    if (plan.browsesLeft > 0 && next >= 0) {
        --plan.browsesLeft;
        return next;
    }
    const Client* client = level->CurrentClient.get();
    const bool suits = client && client->CostMet() && client->BedroomsMet();
    const HouseManager* market = HouseManager::Instance();
    const HouseSelect* select = market ? market->GetHouseSelect() : nullptr;
    const int32_t plots = select ? select->PlotCount() : 0;
    // After a whole round of the street without the wanted kind, take what is shown.
    if (suits == plan.wantSuiting || plan.searched >= plots || next < 0) return choose;
    ++plan.searched;
    return next;
}

[[maybe_unused]] const bool registered = (PlayerBot::AddChooser(ChooseHouse), true);

}  // namespace

}  // namespace openhouse
