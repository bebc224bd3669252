// Teaches the player bot the designer screen. At each upgrade location it reads the item
// buttons' marks as a player would, plans what to buy, presses the items one at a time through
// the pointer and checks out. Most levels it furnishes with care (the dearer piece it can
// comfortably afford, often an extra, sometimes paint or a floor, now and then trying one piece
// before taking another of its kind, rarely a splurge first) and lands in the customer's happy
// range; some levels it buys next to nothing. The rewards screen's one button needs no teaching.
#include <algorithm>
#include <vector>

#include "app/player_bot.h"
#include "design/design_menu_selectable_item.h"
#include "design/designer_ui_canvas.h"
#include "design/interior_design_manager.h"
#include "flow/game_manager.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace openhouse {

namespace {

constexpr int32_t kCarefulPercent = 95;      // levels furnished with care...
constexpr int32_t kCarelessEvery = 4;        // ...except every fourth, whatever the draw
constexpr int32_t kSplurgePercent = 12;      // careful levels that open with the dearest piece
constexpr int32_t kSwapPercent = 30;         // locations where it tries a piece before another
constexpr int32_t kExtraPercent = 95;        // a second item of another kind
constexpr int32_t kSurfacePercent = 60;      // paint or a floor on top
constexpr int32_t kCarelessBuyPercent = 70;  // a careless player still buys one small thing
constexpr float kFurnitureShare = 0.5f;      // most of the budget left it spends on one piece
constexpr float kExtraShare = 0.30f;

struct Plan {
    Handle<InteriorDesignManager> design;  // one plan per level's scene
    bool careful = true;
    bool splurge = false;
    int32_t locations = 0;
    const Slot* location = nullptr;  // the first option of the location planned for
    std::vector<Slot*> presses;
    size_t next = 0;
};

Plan& CurrentPlan() {
    static Plan plan;
    return plan;
}

bool Calls(const UIButton* button, const char* operation) {
    for (const PersistentCall& call : button->onClickCalls)
        if (call.operation == operation) return true;
    return false;
}

Slot* Pick(std::vector<Slot*>& from, SystemRandom& random) {
    if (from.empty()) return nullptr;
    return from[static_cast<size_t>(random.Next(static_cast<int32_t>(from.size())))];
}

// What it means to buy at this location, from the marks on screen and the budget shown.
void PlanLocation(Plan& plan, const std::vector<DesignMenuSelectableItem*>& items, int32_t budget,
                  SystemRandom& random) {
    plan.presses.clear();
    plan.next = 0;
    std::vector<Slot*> affordable[3];
    std::vector<Slot*> all;
    for (DesignMenuSelectableItem* item : items) {
        Slot* slot = item->AttachedSlot();
        if (!slot || item->ShownStatus() != PlotUpgradeStatus::Afford) continue;
        affordable[static_cast<int32_t>(slot->AssociatedGroup)].push_back(slot);
        all.push_back(slot);
    }
    auto byCost = [](Slot* a, Slot* b) { return a->cost < b->cost; };
    for (auto& g : affordable) std::sort(g.begin(), g.end(), byCost);
    std::sort(all.begin(), all.end(), byCost);
    if (all.empty()) return;

    if (!plan.careful) {
        if (random.Next(100) < kCarelessBuyPercent) plan.presses.push_back(all.front());
        return;
    }
    if (plan.splurge && plan.locations == 1) plan.presses.push_back(all.back());

    std::vector<Slot*>& furniture = affordable[0];
    Slot* piece = nullptr;
    for (Slot* s : furniture)
        if (s->cost <= budget * kFurnitureShare) piece = s;  // the dearest that fits comfortably
    if (!piece && !furniture.empty()) piece = furniture.front();
    if (piece) {
        if (furniture.size() > 1 && random.Next(100) < kSwapPercent)
            for (Slot* s : furniture)
                if (s != piece) {
                    plan.presses.push_back(s);  // tried first, then replaced by the piece
                    break;
                }
        plan.presses.push_back(piece);
    }
    std::vector<Slot*> extras;
    for (Slot* s : affordable[1])
        if (s->cost <= budget * kExtraShare) extras.push_back(s);
    if (random.Next(100) < kExtraPercent)
        if (Slot* extra = Pick(extras, random)) plan.presses.push_back(extra);
    if (random.Next(100) < kSurfacePercent)
        if (Slot* surface = Pick(affordable[2], random)) plan.presses.push_back(surface);
}

int ChooseDesign(const std::vector<UISystem::Pressable>& pressable, SystemRandom& random) {
    GameManager* level = GameManager::Instance();
    if (!level || level->CurrentState() != GameState::Design) return -1;
    InteriorDesignManager* design = level->designManager.Get();
    auto* screen = SceneManager::FindFirstObjectOfType<DesignerUICanvas>();
    if (!design || !screen || !screen->gameObject()->activeInHierarchy()) return -1;

    int checkout = -1;
    std::vector<DesignMenuSelectableItem*> items;
    std::vector<int> itemIndex;  // pressable index of each shown item
    for (size_t i = 0; i < pressable.size(); ++i) {
        const UIButton* button = pressable[i].button;
        if (Calls(button, "OnCheckoutButtonPressed")) checkout = static_cast<int>(i);
        for (auto& handle : screen->allSelectableItems) {
            DesignMenuSelectableItem* item = handle.Get();
            if (item && button->gameObject()->parent() == item->gameObject()) {
                items.push_back(item);
                itemIndex.push_back(static_cast<int>(i));
            }
        }
    }
    if (checkout < 0) return -1;
    // The item buttons are still growing in: read the screen before pressing anything.
    if (items.empty()) return PlayerBot::kWait;

    Plan& plan = CurrentPlan();
    if (plan.design.Get() != design) {
        plan = Plan{};
        plan.design = design;
        // Its own count of the levels it has furnished in this run: a disappointed customer
        // comes up in every short run, not only in long ones.
        static int32_t furnished = 0;
        const bool turnForCareless = ++furnished % kCarelessEvery == 0;
        plan.careful = !turnForCareless && random.Next(100) < kCarefulPercent;
        plan.splurge = plan.careful && random.Next(100) < kSplurgePercent;
    }
    const Slot* first = screen->attachedSlots.empty() ? nullptr : screen->attachedSlots.front();
    if (first != plan.location) {
        plan.location = first;
        ++plan.locations;
        PlanLocation(plan, items, design->Budget() - design->BudgetInCart(), random);
    }
    while (plan.next < plan.presses.size()) {
        Slot* want = plan.presses[plan.next++];
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k]->AttachedSlot() == want &&
                items[k]->ShownStatus() == PlotUpgradeStatus::Afford)
                return itemIndex[k];
        // Locked or gone since it was planned: a player passes it by.
    }
    return checkout;
}

[[maybe_unused]] const bool registered = (PlayerBot::AddChooser(ChooseDesign), true);

}  // namespace

}  // namespace openhouse
