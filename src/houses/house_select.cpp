// House selection: browsing the plots, the panel's rows, their transition, the arrow keys
// and the swipe.
#include "houses/house_select.h"

#include <cmath>

#include "customers/client.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_manager.h"
#include "houses/house_profile.h"
#include "houses/plot.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/engine/engine.h"
#include "platform/services/input.h"
#include "platform/services/trace.h"
#include "presentation/color_manager.h"
#include "presentation/misc_utility.h"

namespace openhouse {

// Lets the player browse the street's plots and commit to one. HouseSelect keeps the index in
// focus and, on each change, switches the plots' cameras, writes the house into the current
// client's SelectedHouse and starts the rows' animation. HouseTraits turns that animation's events
// into panel calls: the rows are refilled once the old values are out of view, and the buttons
// work again at the end. The panel reads its house from the client, so the selection must be
// written before it is filled. Arrow keys reach Switch through HouseCameraSwitcher, while swipes
// press the panel's buttons.
OPENHOUSE_REGISTER(HouseSelect, Component) {
    r.Field("houseSelectPanel", &HouseSelect::houseSelectPanel);
    r.Field("plotsParent", &HouseSelect::plotsParent);
    r.Field("currentFocus", &HouseSelect::currentFocus);
    r.Field("plots", &HouseSelect::plots).NonEmpty();
    r.Operation("Populate", &HouseSelect::Populate);
    r.Operation("OpenSelect", &HouseSelect::OpenSelect);
    r.Operation("CloseSelect", &HouseSelect::CloseSelect);
    r.Operation("Init", &HouseSelect::Init);
    r.Operation("Next", &HouseSelect::Next);
    r.Operation("Previous", &HouseSelect::Previous);
    r.Operation("Switch", &HouseSelect::Switch);
    r.Operation("Select", &HouseSelect::Select);
    r.Operation("OpenInteriorDecorator", &HouseSelect::OpenInteriorDecorator);
    r.Operation("CloseInteriorDecorator", &HouseSelect::CloseInteriorDecorator);
}

OPENHOUSE_REGISTER(HouseSelectPanel, UICanvasElement) {
    r.Field("houseName", &HouseSelectPanel::houseName).Required();
    r.Field("bedrooms", &HouseSelectPanel::bedrooms).Required();
    r.Field("cost", &HouseSelectPanel::cost).Required();
    // The marks are optional, unlike the rows: without one, ShowJudgement still colours the row
    // and then returns.
    r.Field("bedroomsMark", &HouseSelectPanel::bedroomsMark);
    r.Field("costMark", &HouseSelectPanel::costMark);
    r.Field("houseTraits", &HouseSelectPanel::houseTraits).Required();
    r.Field("nextButton", &HouseSelectPanel::nextButton).Required();
    r.Field("prevButton", &HouseSelectPanel::prevButton).Required();
    r.Operation("Populate", &HouseSelectPanel::Populate);
    r.Operation("Transition", &HouseSelectPanel::Transition);
    r.Operation("EnableButtons", &HouseSelectPanel::EnableButtons);
    r.Operation("DisableButtons", &HouseSelectPanel::DisableButtons);
    r.Operation("Activate", &HouseSelectPanel::Activate);
    r.Operation("Deactivate", &HouseSelectPanel::Deactivate);
}

OPENHOUSE_REGISTER(HouseTraits, Component) {
    r.Field("houseSelectPanel", &HouseTraits::houseSelectPanel).Required();
    r.Field("animator", &HouseTraits::animator).Required();
    r.Operation("TransitionToNextSet", &HouseTraits::TransitionToNextSet);
    r.Operation("OnTransitionExitCompleted", &HouseTraits::OnTransitionExitCompleted);
    r.Operation("OnTransitionCompleted", &HouseTraits::OnTransitionCompleted);
}

OPENHOUSE_REGISTER(HouseCameraSwitcher, Component) {
    r.Field("currentFocus", &HouseCameraSwitcher::currentFocus);
    r.Field("houseCams", &HouseCameraSwitcher::houseCams).NonEmpty();
    r.Operation("NextCam", &HouseCameraSwitcher::NextCam);
    r.Operation("PreviousCam", &HouseCameraSwitcher::PreviousCam);
    r.Operation("Focus", &HouseCameraSwitcher::Focus);
}

OPENHOUSE_REGISTER(HouseSwipe, Component) {
    r.Field("nextButton", &HouseSwipe::nextButton).Required();
    r.Field("prevButton", &HouseSwipe::prevButton).Required();
    r.Field("minSwipeFraction", &HouseSwipe::minSwipeFraction);
}

namespace {
// Null when there is no level controller or it has no client, so callers check the result before
// using it.
Client* CurrentClient() {
    GameManager* level = GameManager::Instance();
    return level ? level->CurrentClient.get() : nullptr;
}

void ShowJudgement(Perk* row, UIImage* mark, bool met) {
    if (!row) return;
    if (met) {
        row->ColorPositive();
    } else {
        row->ColorNegative();
    }
    if (!mark) return;
    mark->icon = met ? Icon::Check : Icon::Times;
    // The colour is copied after the row has been recoloured above; copied earlier, the mark would
    // keep the previous judgement's colour.
    if (const UILabel* text = row->text.Get()) mark->color = text->color;
    mark->SetEnabled(true);
}
}  // namespace

// HouseSelect ------------------------------------------------------------------------------

SystemRandom& HouseSelect::Random() {
    // Made at first use, so a master seed set at start-up decides it.
    static SystemRandom random = SystemRandom::TimeSeeded();
    return random;
}

// Null when the index is outside the list or the plot's handle is empty; the callers treat both as
// no plot.
Plot* HouseSelect::CurrentPlot() const {
    if (currentFocus < 0 || currentFocus >= PlotCount()) return nullptr;
    return plots[static_cast<size_t>(currentFocus)].Get();
}

void HouseSelect::Populate() {
    if (HouseManager* market = HouseManager::Instance()) market->ResetPool();
}

void HouseSelect::OpenSelect() {
    // The panel is filled before it is shown, so it does not open with the last selection's rows.
    Init();
    ShowPanel(true);
}

void HouseSelect::CloseSelect() {
    ShowPanel(false);
}

void HouseSelect::Init() {
    // The steps depend on each other: UpdateSelection finds the plot through currentFocus, and
    // Populate reads the house that UpdateSelection stored in the client. The panel is filled
    // directly here, with no transition, since there are no old values to move out.
    currentFocus = Random().Next(PlotCount());
    FocusCamera(currentFocus);
    UpdateSelection();
    if (HouseSelectPanel* panel = houseSelectPanel.Get()) panel->Populate();
}

void HouseSelect::Next() {
    // Browsing wraps round: with four plots, Next from index 3 goes to 0, and Previous from 0 goes
    // to 3.
    Switch(MiscUtility::CycleList(currentFocus, 1, PlotCount()));
}

void HouseSelect::Previous() {
    Switch(MiscUtility::CycleList(currentFocus, -1, PlotCount()));
}

void HouseSelect::Switch(int32_t index) {
    FocusCamera(index);
    // Must be set before UpdateSelection, which looks the plot up through it.
    currentFocus = index;
    UpdateSelection();
    HouseSelectPanel* panel = houseSelectPanel.Get();
    // The rows are not refilled here. The client's selection has already changed, but the panel
    // keeps the old values until the animation calls OnTransitionExitCompleted.
    if (HouseTraits* traits = panel ? panel->houseTraits.Get() : nullptr)
        traits->TransitionToNextSet();
}

void HouseSelect::Select() {
    Client* client = CurrentClient();
    if (client) {
        // Called before the trace below, which reads HasEnoughBedrooms and CouldAfford from the
        // client.
        client->SetHouseFlags();
        if (const House* house = client->SelectedHouse.Get()) {
            Trace::Write("choice",
                         {{"cost", house->Cost},
                          {"bedrooms", house->Bedrooms},
                          {"positive", client->HasEnoughBedrooms && client->CouldAfford}});
        }
    }
    // The level advances last, after the choice has been recorded, and does so even when there is
    // no client.
    if (GameManager* level = GameManager::Instance()) level->NextState();
}

// Works on the plot in focus at the time of the call, so currentFocus must not change between
// opening and closing if both are to reach the same plot.
void HouseSelect::OpenInteriorDecorator() {
    if (Plot* plot = CurrentPlot()) plot->ShowInterior();
}

void HouseSelect::CloseInteriorDecorator() {
    if (Plot* plot = CurrentPlot()) plot->HideInterior();
}

void HouseSelect::FocusCamera(int32_t index) {
    // Every plot is visited, not just the old and new ones, so whatever was shown before, only the
    // plot at index remains shown. An index outside the list hides them all.
    for (size_t i = 0; i < plots.size(); ++i) {
        Plot* plot = plots[i].Get();
        if (!plot) continue;
        if (static_cast<int32_t>(i) == index) {
            plot->Show();
        } else {
            plot->Hide();
        }
    }
}

void HouseSelect::UpdateSelection() {
    Client* client = CurrentClient();
    if (!client) return;
    Plot* plot = CurrentPlot();
    // A missing plot or house clears the selection rather than leaving the previous house in
    // place.
    client->SelectedHouse = plot ? plot->house.Get() : nullptr;
}

void HouseSelect::ShowPanel(bool shown) {
    if (HouseSelectPanel* panel = houseSelectPanel.Get()) panel->gameObject()->SetActive(shown);
}

// HouseSelectPanel -------------------------------------------------------------------------

void HouseSelectPanel::Activate() {
    gameObject()->SetActive(true);
}

void HouseSelectPanel::Deactivate() {
    gameObject()->SetActive(false);
}

void HouseSelectPanel::Populate() {
    Client* client = CurrentClient();
    const House* house = client ? client->SelectedHouse.Get() : nullptr;
    // Reached when the panel is filled before a house has been selected; the rows then keep their
    // old contents. Past this check the client is known to exist, since the house came from it.
    if (!house) {
        Log::Error("No house profile equipped");
        return;
    }
    if (UILabel* title = houseName.Get()) {
        const HouseProfile* profile = house->profile.Get();
        // A house without a profile gets an empty title, so the previous house's name does not
        // stay beside the new rows.
        title->SetText(profile ? profile->Name : std::string());
    }
    if (Perk* row = bedrooms.Get())
        row->SetTrait(HouseProfile::FormatBedrooms(house->Bedrooms), true);
    if (Perk* row = cost.Get()) row->SetTrait(HouseProfile::FormatCost(house->Cost), true);
    // The verdicts come from the client, so the panel holds no rule of its own about which house
    // suits.
    ShowJudgement(bedrooms.Get(), bedroomsMark.Get(), client->BedroomsMet());
    ShowJudgement(cost.Get(), costMark.Get(), client->CostMet());
}

void HouseSelectPanel::Transition() {
    if (HouseTraits* traits = houseTraits.Get()) traits->TransitionToNextSet();
}

void HouseSelectPanel::EnableButtons() {
    if (UIButton* b = nextButton.Get()) b->SetInteractable(true);
    if (UIButton* b = prevButton.Get()) b->SetInteractable(true);
}

void HouseSelectPanel::DisableButtons() {
    if (UIButton* b = nextButton.Get()) b->SetInteractable(false);
    if (UIButton* b = prevButton.Get()) b->SetInteractable(false);
}

// HouseTraits ------------------------------------------------------------------------------

const std::string& HouseTraits::Transition() {
    static const std::string trigger = "Transition";
    return trigger;
}

void HouseTraits::TransitionToNextSet() {
    // Starts a sequence that the animation's events finish: the trigger fires and the buttons go
    // off, OnTransitionExitCompleted refills the rows, and OnTransitionCompleted turns the buttons
    // on again. An animation lacking the last event would leave the buttons off.
    if (Animator* anim = animator.Get()) anim->SetTrigger(Transition());
    if (HouseSelectPanel* panel = houseSelectPanel.Get()) panel->DisableButtons();
}

void HouseTraits::OnTransitionExitCompleted() {
    // Populate reads the selection at this moment, so if the focus has moved again since the
    // trigger, the rows show the latest house.
    if (HouseSelectPanel* panel = houseSelectPanel.Get()) panel->Populate();
}

void HouseTraits::OnTransitionCompleted() {
    if (HouseSelectPanel* panel = houseSelectPanel.Get()) panel->EnableButtons();
}

// HouseCameraSwitcher ----------------------------------------------------------------------

void HouseCameraSwitcher::Awake() {
    houseSelect = GetComponent<HouseSelect>();
    // Leaves the starting camera at priority 1 and the others at 0. Focus relies on this, as it
    // lowers only the camera it is leaving.
    for (auto& cam : houseCams)
        if (VirtualCamera* c = cam.Get()) c->priority = 0;
    if (currentFocus >= 0 && currentFocus < static_cast<int32_t>(houseCams.size()))
        if (VirtualCamera* c = houseCams[static_cast<size_t>(currentFocus)].Get()) c->priority = 1;
}

void HouseCameraSwitcher::Update() {
    if (Input::GetKeyDown(Key::Right)) NextCam();
    if (Input::GetKeyDown(Key::Left)) PreviousCam();
}

void HouseCameraSwitcher::NextCam() {
    const auto count = static_cast<int32_t>(houseCams.size());
    // Guards the remainder below against division by zero. With four cameras, index 3 gives (3 +
    // 1) % 4 = 0.
    if (count == 0) return;
    Focus((currentFocus + 1) % count);
}

void HouseCameraSwitcher::PreviousCam() {
    const auto count = static_cast<int32_t>(houseCams.size());
    // From index 0 of four this gives 3. With no cameras it gives -1, which Focus rejects.
    Focus(currentFocus - 1 < 0 ? count - 1 : currentFocus - 1);
}

void HouseCameraSwitcher::Focus(int32_t camNumber) {
    const auto count = static_cast<int32_t>(houseCams.size());
    if (camNumber < 0 || camNumber >= count) return;
    // The old camera is lowered before the new one is raised, so focusing the current camera again
    // still ends with it at priority 1.
    if (currentFocus >= 0 && currentFocus < count)
        if (VirtualCamera* c = houseCams[static_cast<size_t>(currentFocus)].Get()) c->priority = 0;
    if (VirtualCamera* c = houseCams[static_cast<size_t>(camNumber)].Get()) c->priority = 1;
    currentFocus = camNumber;
    // The camera's index is passed on as a plot index, so houseCams and plots must be in the same
    // order.
    if (HouseSelect* select = houseSelect.Get()) select->Switch(camNumber);
}

// HouseSwipe -------------------------------------------------------------------------------

int32_t HouseSwipe::SwipeDirection(Vec2 pressed, Vec2 released, float windowWidth,
                                   float minSwipeFraction) {
    const float dx = released.x - pressed.x;
    // Only horizontal travel counts. In a window 1000 wide with a fraction of 0.15 the limit is
    // about 150: moving by -200 gives 1, by 200 gives -1, and by 100 gives 0. A width of zero or
    // less gives no swipe.
    if (windowWidth <= 0 || std::fabs(dx) <= minSwipeFraction * windowWidth) return 0;
    // A finger moving left pulls the next house in from the right.
    return dx < 0 ? 1 : -1;
}

void HouseSwipe::Update() {
    // A paused level stands still, and the "Paused" overlay may be over the street.
    const GameManager* level = GameManager::Instance();
    if (level && level->CurrentState() == GameState::Paused) {
        // Forgets a press made before the pause, so letting go after resuming does not count as a
        // swipe.
        tracking_ = false;
        return;
    }
    // The press is handled before the release, so a press and release within one frame are still
    // seen as a pair.
    if (Input::PointerPressed()) {
        tracking_ = true;
        pressedAt_ = Input::PointerPosition();
    }
    // A release counts only if its press was tracked; one that began during a pause or before the
    // component was disabled is ignored.
    if (!Input::PointerReleased() || !tracking_) return;
    tracking_ = false;
    const Engine* engine = Engine::Current();
    // Without an engine the width is 0, for which SwipeDirection returns 0 and no button is
    // pressed.
    const float width = engine ? engine->windowPixels().x : 0.0f;
    const int32_t direction =
        SwipeDirection(pressedAt_, Input::PointerPosition(), width, minSwipeFraction);
    UIButton* button = direction > 0   ? nextButton.Get()
                       : direction < 0 ? prevButton.Get()
                                       : nullptr;
    // Going through the button instead of calling Next or Previous means a swipe during the rows'
    // transition meets a button that DisableButtons has made non-interactable.
    if (button) button->Press();
}

}  // namespace openhouse
