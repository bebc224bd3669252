// House selection: the browser over the plots of the street, its panel with the house's
// name and its bedrooms and price rows, the rows' transition, a swipe to browse, and a
// keyboard aid that steps through the house cameras with the arrow keys.
//
//   houseSelect->OpenSelect();        // random first plot, panel filled and shown
//   houseSelect->Next();              // next plot with the rows' transition, wrapping round
//   houseSelect->Select();            // commit the house in focus and advance the level
//
// While the selection is open the current customer's SelectedHouse is always the house in
// focus. All of these are scene components that own nothing they refer to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/ui/ui.h"
#include "presentation/perk.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class House;
class HouseSelectPanel;
class HouseTraits;
class Plot;

class HouseSelect final : public Component {
    OPENHOUSE_TYPE(HouseSelect)
public:
    Handle<HouseSelectPanel> houseSelectPanel;
    Handle<GameObject> plotsParent;   // the street's plots live under it; nothing reads it
    int32_t currentFocus = 0;         // index in plots of the plot in focus
    std::vector<Handle<Plot>> plots;  // in browsing order

    // Picks the first plot of every opening; one generator for the whole run.
    static SystemRandom& Random();

    Plot* CurrentPlot() const;
    int32_t PlotCount() const { return static_cast<int32_t>(plots.size()); }

    void Populate();
    void OpenSelect();
    void CloseSelect();
    void Init();
    void Next();
    void Previous();
    void Switch(int32_t index);
    void Select();
    void OpenInteriorDecorator();
    void CloseInteriorDecorator();

private:
    void FocusCamera(int32_t index);
    void UpdateSelection();
    void ShowPanel(bool shown);
};

class HouseSelectPanel final : public UICanvasElement {
    OPENHOUSE_TYPE(HouseSelectPanel)
public:
    Handle<UILabel> houseName;
    Handle<Perk> bedrooms;
    Handle<Perk> cost;
    // A check or a cross beside each row, in the row's text colour, so the judgement does not
    // rest on colour alone. Images of their own: a Perk's icon keeps its picture and colour.
    Handle<UIImage> bedroomsMark;
    Handle<UIImage> costMark;
    Handle<HouseTraits> houseTraits;
    Handle<UIButton> nextButton;
    Handle<UIButton> prevButton;

    void Activate() override;
    void Deactivate() override;

    void Populate();
    void Transition();
    void EnableButtons();
    void DisableButtons();
};

class HouseTraits final : public Component {
    OPENHOUSE_TYPE(HouseTraits)
public:
    Handle<HouseSelectPanel> houseSelectPanel;
    Handle<Animator> animator;

    static const std::string& Transition();  // the rows' animation trigger

    void TransitionToNextSet();
    // Animation events: the old values have left the view; the animation has ended.
    void OnTransitionExitCompleted();
    void OnTransitionCompleted();
};

class HouseCameraSwitcher final : public Component {
    OPENHOUSE_TYPE(HouseCameraSwitcher)
public:
    int32_t currentFocus = 0;  // index in houseCams; its authored value is the start
    std::vector<Handle<VirtualCamera>> houseCams;  // one per plot, in the order of the plots
    Handle<HouseSelect> houseSelect;               // the one on this object, taken at creation

    void Awake() override;
    void Update() override;
    void NextCam();
    void PreviousCam();
    void Focus(int32_t camNumber);
};

// Browses with a horizontal swipe across the panel: a swipe to the left presses the next
// button and one to the right the previous button, so a swipe obeys the buttons' state.
class HouseSwipe final : public Component {
    OPENHOUSE_TYPE(HouseSwipe)
public:
    Handle<UIButton> nextButton;
    Handle<UIButton> prevButton;
    float minSwipeFraction = 0.15f;  // of the window's width

    void Update() override;
    void OnDisable() override { tracking_ = false; }
    // Which way a press-to-release movement browses: +1 next, -1 previous, 0 none.
    static int32_t SwipeDirection(Vec2 pressed, Vec2 released, float windowWidth,
                                  float minSwipeFraction);

private:
    bool tracking_ = false;
    Vec2 pressedAt_;
};

}  // namespace openhouse
