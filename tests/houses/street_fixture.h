// A small street built in code: houses with cameras, interiors and upgrade locations, their
// plots, the selection with its panel, the market, the palette and a level controller with a
// customer. Each piece is built unwoken and woken together, as a loaded scene would be.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "customers/client.h"
#include "customers/customer_profile.h"
#include "design/plot_upgrade_slot.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "houses/house_profile.h"
#include "houses/house_select.h"
#include "houses/plot.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"
#include "presentation/color_manager.h"
#include "presentation/perk.h"
#include "support/engine_fixture.h"

namespace openhouse::testing {

// Puts a whole street together in code and sets by hand the references between its components. The
// street's constructor builds the houses first, then the selection, market and panel that refer to
// them, wakes everything, and runs a frame before the client is created. Tests reach the parts
// through plain pointers, while the profiles and the animator controller belong to the street
// itself. The colours and the icon here are the values that tests compare against.
inline const Color kPositive{0.1f, 0.8f, 0.2f, 1};
inline const Color kNegativeLight{0.9f, 0.4f, 0.4f, 1};
// Differs from both judgement colours, so a row icon that was tinted by mistake shows up in a
// comparison.
inline const Color kRowIconColor{0.55f, 0.6f, 0.68f, 1};
inline constexpr Icon kRowIcon = Icon::Bed;

// An animator controller of the game's data, by its path below data/.
inline std::unique_ptr<AnimatorController> LoadController(const std::string& relative) {
    const std::string file = OPENHOUSE_SOURCE_DIR "/data/" + relative;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    auto controller = ParseAnimatorController(text.str(), file, errors);
    // Each parse error fails the running test without stopping it, since the fatal macros can't be
    // used in a function that returns a value.
    for (auto& e : errors) ADD_FAILURE() << e;
    return controller;
}

// This is the game's own controller, so the transition times that tests wait for come from that
// data file. Changing its timing can break them.
inline std::unique_ptr<AnimatorController> LoadTraitsController() {
    return LoadController("animations/houses/house_traits.json");
}

// Plain pointers into the scene, which own nothing, so the struct can be copied freely. The
// house's profile is kept apart, in the street's `profiles`.
struct BuiltHouse {
    House* house = nullptr;
    Plot* plot = nullptr;
    GameObject* interior = nullptr;
    GameObject* anchor = nullptr;
    std::vector<PlotUpgradeSlot*> slots;
};

class Street {
public:
    // Everything is linked before anything wakes. An object made and wired after the waking step
    // would miss it.
    explicit Street(int plotCount, int slotsPerHouse = 3) {
        f.CodeScene();

        GameObject* level = Make("level");
        level->AddComponent<GameManager>();
        auto* palette = level->AddComponent<ColorManager>();
        palette->Positive = kPositive;
        palette->NegativeLight = kNegativeLight;

        for (int i = 0; i < plotCount; ++i) houses.push_back(MakeHouse(i, slotsPerHouse));

        GameObject* selectObject = Make("select");
        select = selectObject->AddComponent<HouseSelect>();
        switcher = selectObject->AddComponent<HouseCameraSwitcher>();
        market = Make("market")->AddComponent<HouseManager>();
        market->houseSelect = select;
        // One loop fills all three lists, so index `i` means the same house to the selection, the
        // market and the switcher.
        for (auto& h : houses) {
            select->plots.emplace_back(h.plot);
            market->houses.emplace_back(h.house);
            switcher->houseCams.emplace_back(h.house->plotCamera.Get());
        }

        BuildPanel();
        select->houseSelectPanel = panel;
        // Comes after the last reference is set, so code that runs on waking finds its neighbours
        // in place.
        AwakenObjects(pending_);

        f.Frames(1);  // the level controller starts; then the level's customer arrives
        // The wishes that tests judge against: a house at 300000 with 3 bedrooms just meets both.
        profile.Budget = 300000;
        profile.Bedrooms = 3;
        GameManager::Instance()->CurrentClient = std::make_unique<Client>();
        client()->Profile = &profile;
    }

    // Looked up anew on each call, so it follows a change of the level's client, and it is null
    // while there is none.
    Client* client() { return GameManager::Instance()->CurrentClient.get(); }

    // Creates the object unwoken and notes it for the constructor to wake. A test that adds
    // objects later goes to CodeScene() directly, as the swipe test does.
    GameObject* Make(const char* name, GameObject* parent = nullptr) {
        GameObject* go = f.CodeScene().CreateObject(name, parent, /*woken=*/false);
        pending_.push_back(go);
        return go;
    }

    EngineFixture f;
    CustomerProfile profile;
    // Held by pointer, so a profile stays at its address when the vector grows; houses keep that
    // address.
    std::vector<std::unique_ptr<HouseProfile>> profiles;
    std::vector<BuiltHouse> houses;
    HouseSelect* select = nullptr;
    HouseCameraSwitcher* switcher = nullptr;
    HouseManager* market = nullptr;
    HouseSelectPanel* panel = nullptr;
    HouseTraits* traits = nullptr;
    UILabel* title = nullptr;
    Perk* bedroomsRow = nullptr;
    Perk* costRow = nullptr;
    UIImage* bedroomsMark = nullptr;
    UIImage* costMark = nullptr;
    UIButton* next = nullptr;
    UIButton* prev = nullptr;
    // Loaded before the constructor's body runs, so it is ready when BuildPanel hands it to the
    // animator.
    std::unique_ptr<AnimatorController> controller = LoadTraitsController();

private:
    VirtualCamera* Camera(const char* name, GameObject* parent) {
        return Make(name, parent)->AddComponent<VirtualCamera>();
    }

    // Builds one house with its plot and `slotCount` upgrade slots. The index goes into the names,
    // so house 2 shows the title "House 2".
    BuiltHouse MakeHouse(int index, int slotCount) {
        BuiltHouse b;
        auto profileAsset = std::make_unique<HouseProfile>();
        profileAsset->Name = "House " + std::to_string(index);
        GameObject* root = Make(("house" + std::to_string(index)).c_str());
        b.house = root->AddComponent<House>();
        // The address is taken before the profile is moved into `profiles`; afterwards
        // `profileAsset` is empty.
        b.house->profile = profileAsset.get();
        profiles.push_back(std::move(profileAsset));
        b.house->plotCamera = Camera("plotCam", root);
        VirtualCamera* inside = Camera("insideCam", root);
        // The inside and slot cameras start disabled, which leaves the plot camera as the one this
        // function doesn't turn off.
        inside->SetEnabled(false);
        b.house->insideOverviewCamera = inside;
        b.interior = Make("interior", root);
        b.house->upgradeParent = b.interior;
        b.anchor = Make("anchor", b.interior);
        // Position, rotation and scale all differ from the defaults, so a test can tell when one
        // of them was not applied.
        b.anchor->transform().localPosition = {2, 0, 3};
        b.anchor->transform().localRotation = Quat::Euler(0, 90, 0);
        b.anchor->transform().localScale = {2, 2, 2};
        b.house->customerFinalViewPositionalTransform = b.anchor;
        for (int s = 0; s < slotCount; ++s) {
            GameObject* slotObject = Make(("slot" + std::to_string(s)).c_str(), b.interior);
            auto* slot = slotObject->AddComponent<PlotUpgradeSlot>();
            VirtualCamera* cam = Camera("slotCam", slotObject);
            cam->SetEnabled(false);
            slot->upgradeCamera = cam;
            b.slots.push_back(slot);
            b.house->upgradeSlots.emplace_back(slot);
        }
        // The plot is an object of its own, not a child of the house, and is tied to it only by
        // the reference below.
        b.plot = Make(("plot" + std::to_string(index)).c_str())->AddComponent<Plot>();
        b.plot->house = b.house;
        return b;
    }

    // A row whose icon has a picture and colour of its own, and a mark beside it.
    Perk* Row(const char* name, GameObject* parent, UIImage*& mark) {
        GameObject* row = Make(name, parent);
        auto* perk = row->AddComponent<Perk>();
        UIImage* icon = Make("icon", row)->AddComponent<UIImage>();
        icon->icon = kRowIcon;
        icon->color = kRowIconColor;
        perk->icon = icon;
        perk->text = Make("text", row)->AddComponent<UILabel>();
        // The perk gets no reference to its mark. It goes back through the parameter, and
        // BuildPanel gives it to the panel.
        mark = Make("mark", row)->AddComponent<UIImage>();
        return perk;
    }

    // Small buttons in a corner, out of the way of test drags across the window.
    UIButton* Button(const char* name, GameObject* parent) {
        GameObject* go = Make(name, parent);
        auto* rect = go->AddComponent<UIRect>();
        // Both anchors sit on one point, so the button doesn't stretch with the window and the
        // offset sets its far corner.
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->offsetMax = {10, 10};
        return go->AddComponent<UIButton>();
    }

    // The panel and its traits refer to each other, so both exist before either reference is set.
    // Title and rows go under the animated `info`, the buttons directly under the panel.
    void BuildPanel() {
        GameObject* canvas = Make("canvas");
        canvas->AddComponent<UICanvas>();
        GameObject* panelObject = Make("panel", canvas);
        panel = panelObject->AddComponent<HouseSelectPanel>();
        // The panel starts hidden, so a test that needs it on screen has to activate it or open
        // the selection.
        panelObject->SetActiveSilently(false);
        GameObject* info = Make("info", panelObject);
        info->AddComponent<UIRect>();
        auto* animator = info->AddComponent<Animator>();
        animator->controller = controller.get();
        traits = info->AddComponent<HouseTraits>();
        traits->animator = animator;
        traits->houseSelectPanel = panel;
        title = Make("title", info)->AddComponent<UILabel>();
        bedroomsRow = Row("bedrooms", info, bedroomsMark);
        costRow = Row("cost", info, costMark);
        next = Button("next", panelObject);
        prev = Button("prev", panelObject);
        panel->houseName = title;
        panel->bedrooms = bedroomsRow;
        panel->cost = costRow;
        panel->bedroomsMark = bedroomsMark;
        panel->costMark = costMark;
        panel->houseTraits = traits;
        panel->nextButton = next;
        panel->prevButton = prev;
    }

    // Objects in the order they were made, parents before children.
    std::vector<GameObject*> pending_;
};

}  // namespace openhouse::testing
