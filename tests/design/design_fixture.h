// The code-built street of the house tests plus what furnishing needs: the design manager on
// the level controller, the canvas registry with the designer and rewards screens, and
// options on the house's upgrade locations.
#pragma once

#include <string>
#include <vector>

#include "design/designer_ui_canvas.h"
#include "design/interior_design_manager.h"
#include "design/rewards_canvas.h"
#include "houses/street_fixture.h"
#include "presentation/ui_canvas_manager.h"

namespace openhouse::testing {

// An aggregate, so tests can write {G1, 800}; leaving out the action gives an option that shows an
// object.
struct OptionSpec {
    SlotGroup group;
    int32_t cost;
    SlotAction action = SlotAction::Enable;
};

// Builds one house with its screens and managers ready for use. Tests call Offer first, then
// OpenDesign, and set another budget either on the house before opening or on the design manager
// after it.
class DesignStreet {
public:
    explicit DesignStreet(int locations = 3, int buttons = 3) : street(1, locations) {
        GameManager* level = GameManager::Instance();
        std::vector<GameObject*> made;
        // Objects are created asleep and collected, so that no component wakes before the
        // references between them are set.
        auto make = [&](const char* name, GameObject* parent) {
            GameObject* go = street.f.CodeScene().CreateObject(name, parent, /*woken=*/false);
            made.push_back(go);
            return go;
        };
        design = make("design", nullptr)->AddComponent<InteriorDesignManager>();
        design->houseSelect = street.select;
        level->designManager = design;
        level->houseManager = street.market;

        GameObject* canvas = make("screens", nullptr);
        canvas->AddComponent<UICanvas>();
        GameObject* screenObject = make("designer", canvas);
        screen = screenObject->AddComponent<DesignerUICanvas>();
        screen->totalBudgetText = make("budget", screenObject)->AddComponent<UILabel>();
        screen->currentCartBudgetText = make("cart", screenObject)->AddComponent<UILabel>();
        screen->itemsInCartText = make("count", screenObject)->AddComponent<UILabel>();
        screen->roomCountText = make("room", screenObject)->AddComponent<UILabel>();
        screen->afterCartText = make("afterCart", screenObject)->AddComponent<UILabel>();
        screen->deniedText = make("denied", screenObject)->AddComponent<UILabel>();
        for (int i = 0; i < buttons; ++i) {
            // The temporary string lives until the end of the full statement, so its c_str stays
            // valid throughout the call.
            GameObject* itemObject = make(("item" + std::to_string(i)).c_str(), screenObject);
            auto* item = itemObject->AddComponent<DesignMenuSelectableItem>();
            item->buttonAdd = make("add", itemObject)->AddComponent<UIImage>();
            item->buttonRemove = make("remove", itemObject)->AddComponent<UIImage>();
            item->buttonCantAfford = make("cantAfford", itemObject)->AddComponent<UIImage>();
            item->displayItemImage = make("picture", itemObject)->AddComponent<UIImage>();
            item->costText = make("price", itemObject)->AddComponent<UILabel>();
            items.push_back(item);
            screen->allSelectableItems.emplace_back(item);
        }
        GameObject* rewardsObject = make("rewards", canvas);
        // Hidden before it is woken, so the rewards screen starts out of sight until the end of
        // the game shows it.
        rewardsObject->SetActiveSilently(false);
        rewards = rewardsObject->AddComponent<RewardsCanvas>();
        rewards->shareText = make("share", rewardsObject)->AddComponent<UILabel>();
        registry = make("registry", nullptr)->AddComponent<UICanvasManager>();
        registry->allCanvases = {Handle<UICanvasElement>(screen), Handle<UICanvasElement>(rewards)};
        // Everything wakes together once the wiring is complete. Waking earlier would let
        // components start with references that are still null.
        AwakenObjects(made);
        street.f.Frames(1);
    }

    House* house() { return street.houses[0].house; }
    // The index is not range checked by this helper; it must be below the number of locations
    // given to the constructor.
    PlotUpgradeSlot* location(int i) { return street.houses[0].slots[static_cast<size_t>(i)]; }

    // Options for one location; Enable options get an object of their own, hidden at first.
    std::vector<Slot*> Offer(int locationIndex, const std::vector<OptionSpec>& specs) {
        PlotUpgradeSlot* at = location(locationIndex);
        // The returned pointers lead into this vector. They hold while its size stays the same, so
        // a second Offer for the same location may leave the earlier ones dangling.
        at->upgradeOptions.resize(specs.size());
        std::vector<Slot*> out;
        for (size_t i = 0; i < specs.size(); ++i) {
            Slot& s = at->upgradeOptions[i];
            s.AssociatedGroup = specs[i].group;
            s.cost = specs[i].cost;
            s.slotAction = specs[i].action;
            s.Name = "option" + std::to_string(i);
            // A MaterialSwap option gets no object here; the test itself has to supply its
            // Renderers and Material.
            if (s.slotAction == SlotAction::Enable) {
                GameObject* shown = street.f.CodeScene().CreateObject(s.Name, at->gameObject());
                // Hidden because an option's object appears only once the option is applied.
                shown->SetActive(false);
                s.Parent = shown;
            }
            out.push_back(&s);
        }
        return out;
    }

    // The player chose the house on plot 0 and design opened.
    void OpenDesign() {
        // The focus comes first, so that design opens on the house that house() returns.
        street.select->currentFocus = 0;
        design->OpenInteriorDecorator();
    }

    // Declared first, so it is built before the constructor body uses its scene and destroyed
    // after the other members.
    Street street;
    InteriorDesignManager* design = nullptr;
    DesignerUICanvas* screen = nullptr;
    RewardsCanvas* rewards = nullptr;
    UICanvasManager* registry = nullptr;
    // Plain pointers to components owned by the scene, in button order: items[0] shows the first
    // option of the current location.
    std::vector<DesignMenuSelectableItem*> items;
};

}  // namespace openhouse::testing
