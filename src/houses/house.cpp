// Houses: street camera, interior, walking through the upgrade locations, the final view.
#include "houses/house.h"

#include "customers/client.h"
#include "design/interior_design_manager.h"
#include "design/plot_upgrade_slot.h"
#include "flow/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/scene/animator.h"
#include "platform/services/trace.h"
#include "presentation/misc_utility.h"
#include "startup/analytics_event_manager.h"

namespace openhouse {

// Holds one house's view switches and the walk through its upgrade slots, and ends the level with
// the customer inside. Camera and interior calls only switch the objects behind the handles and do
// nothing when a handle is empty. The walk rests on currentUpgrade: Reset puts it at the first
// slot, Advance moves it on until it returns true, and the toggle methods act on whichever slot it
// points at. ActivateFinalInsideCamera then turns the share of the budget spent into a happy or
// angry reaction.
OPENHOUSE_REGISTER(House, Component) {
    r.Field("Cost", &House::Cost);
    r.Field("Bedrooms", &House::Bedrooms);
    r.Field("profile", &House::profile).Required();
    r.Field("plotCamera", &House::plotCamera).Required();
    r.Field("insideOverviewCamera", &House::insideOverviewCamera).Required();
    r.Field("upgradeParent", &House::upgradeParent).Required();
    r.Field("customerFinalViewPositionalTransform", &House::customerFinalViewPositionalTransform)
        .Required();
    r.Field("upgradeSlots", &House::upgradeSlots);
    r.Field("houseBudget", &House::houseBudget).Range(0, 2147483647);
    r.Operation("Show", &House::Show);
    r.Operation("Hide", &House::Hide);
    r.Operation("ShowInterior", &House::ShowInterior);
    r.Operation("HideInterior", &House::HideInterior);
    r.Operation("SetAsFocus", &House::SetAsFocus);
    r.Operation("NextUpgradeSlot", &House::NextUpgradeSlot);
    r.Operation("ShowAllSlots", &House::ShowAllSlots);
    r.Operation("HideAllSlots", &House::HideAllSlots);
    r.Operation("Reset", &House::Reset);
}

// Null for an index outside the list and for an empty handle alike. With no slots the count is 0,
// so even the starting index 0 is rejected.
PlotUpgradeSlot* House::CurrentUpgradeSlot() const {
    if (currentUpgrade < 0 || currentUpgrade >= UpgradeCount()) return nullptr;
    return upgradeSlots[static_cast<size_t>(currentUpgrade)].Get();
}

void House::Awake() {
    currentUpgrade = 0;
    if (upgradeSlots.empty())
        Log::Info("Warning: house " + gameObject()->name +
                  " has no upgrade locations; its design step is skipped");
    // A house starts with its street camera off and its interior inactive, so neither is seen
    // until Show or ShowInterior is called.
    Hide();
    HideInterior();
}

void House::Show() {
    if (VirtualCamera* cam = plotCamera.Get()) cam->SetEnabled(true);
}

void House::Hide() {
    if (VirtualCamera* cam = plotCamera.Get()) cam->SetEnabled(false);
}

// The street camera goes off here, but HideInterior does not turn it back on; a caller returning
// to the street view must also call Show.
void House::ShowInterior() {
    Hide();
    if (GameObject* inside = upgradeParent.Get()) inside->SetActive(true);
}

void House::HideInterior() {
    if (GameObject* inside = upgradeParent.Get()) inside->SetActive(false);
}

void House::SetAsFocus() {
    if (upgradeSlots.empty()) {
        // Nothing to furnish: the design step is over before it starts.
        if (GameManager* level = GameManager::Instance()) level->NextState();
        return;
    }
    // Only the camera target changes here; currentUpgrade and the slot's visibility are left to
    // Reset and the toggles.
    if (PlotUpgradeSlot* first = upgradeSlots.front().Get()) first->SetAsCameraTarget();
}

void House::ToggleUpgradeVisibility(bool toggle, PlotUpgradeSlot* upgrade, bool hidePrevious) {
    if (!upgrade) return;
    if (toggle) {
        // The object is activated before its Show and, below, deactivated after its Hide, so both
        // calls run on an active object. With hidePrevious false the active flag is left alone.
        if (hidePrevious) upgrade->gameObject()->SetActive(true);
        upgrade->Show();
    } else {
        upgrade->Hide();
        if (hidePrevious) upgrade->gameObject()->SetActive(false);
    }
}

void House::ToggleUpgradeVisibility(bool toggle, int32_t index, bool hidePrevious) {
    // The callers below pass -1 to reach this fallback and act on the current slot.
    PlotUpgradeSlot* upgrade = index >= 0 && index < UpgradeCount()
                                   ? upgradeSlots[static_cast<size_t>(index)].Get()
                                   : CurrentUpgradeSlot();
    ToggleUpgradeVisibility(toggle, upgrade, hidePrevious);
}

void House::SwitchActiveUpgradeSlot(int32_t delta, bool hidePrevious) {
    // Hiding must come before currentUpgrade changes and showing after it, because -1 is resolved
    // through currentUpgrade at each call.
    ToggleUpgradeVisibility(false, -1, hidePrevious);
    currentUpgrade = MiscUtility::CycleList(currentUpgrade, delta, UpgradeCount());
    ToggleUpgradeVisibility(true, -1, hidePrevious);
}

void House::SetActiveUpgradeSlot(int32_t index, bool hidePrevious) {
    ToggleUpgradeVisibility(false, -1, hidePrevious);
    // The index is stored as given. Outside the list, CurrentUpgradeSlot returns null and the
    // toggle that follows shows nothing.
    currentUpgrade = index;
    ToggleUpgradeVisibility(true, -1, hidePrevious);
}

void House::NextUpgradeSlot() {
    SwitchActiveUpgradeSlot(1, false);
}

// Switches the slots' objects only: neither the slots' own Show and Hide nor currentUpgrade is
// involved.
void House::ShowAllSlots() {
    for (auto& slot : upgradeSlots)
        if (PlotUpgradeSlot* s = slot.Get()) s->gameObject()->SetActive(true);
}

void House::HideAllSlots() {
    for (auto& slot : upgradeSlots)
        if (PlotUpgradeSlot* s = slot.Get()) s->gameObject()->SetActive(false);
}

bool House::Advance() {
    // With three slots, calls at index 0 and 1 move on and return false; the call at index 2
    // returns true, leaving the index and the last slot's display as they are. An empty list
    // returns true at once.
    if (currentUpgrade + 1 < UpgradeCount()) {
        ToggleUpgradeVisibility(false, -1, false);
        ++currentUpgrade;
        ToggleUpgradeVisibility(true, -1, false);
        return false;
    }
    return true;
}

void House::Reset(bool /*spawn*/) {
    currentUpgrade = 0;
    if (upgradeSlots.empty()) return;
    // Only the first slot is brought up; the others keep whatever state they had.
    if (PlotUpgradeSlot* first = upgradeSlots.front().Get()) {
        first->gameObject()->SetActive(true);
        first->Show();
    }
}

float House::PercentBudgetSpent() {
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    // Without a design step nothing can have been spent.
    return design ? design->PercentBudgetSpent() : 0.0f;
}

bool House::IsPositiveShare(float share) {
    // Single precision on purpose: exactly 60% must not please the customer.
    return (share > 0.6f) && (share <= 1.0f);
}

void House::ActivateFinalInsideCamera(Client& client) {
    if (VirtualCamera* cam = insideOverviewCamera.Get()) cam->SetEnabled(true);
    const float share = PercentBudgetSpent();

    Component* actor = client.ClientActor.Get();
    // The actor's object is preferred, with the plain model as the fallback. If neither exists, or
    // the anchor is missing, the placing is skipped but the reaction is still worked out and
    // recorded.
    GameObject* model = actor ? actor->gameObject() : client.ClientModel.Get();
    GameObject* anchor = customerFinalViewPositionalTransform.Get();
    if (model && anchor) {
        model->SetPosition(anchor->Position());
        model->SetRotation(anchor->Rotation());
        model->SetParent(anchor, true);
        // Local scale is relative to the parent, so it is set after the customer has been attached
        // to the anchor.
        model->transform().localScale = Vec3::One();
    }
    const bool positive = IsPositiveShare(share);
    Trace::Write("reaction", {{"share", share}, {"positive", positive}});
    // The dashboard's happy endings and its histogram of the budget spent, in percent.
    AnalyticsEventManager::DesignEvent(positive ? "ending:happy" : "ending:angry", share * 100);
    // React needs the actor: a client with only a model is placed at the anchor but shows no
    // reaction.
    React(client, positive);
}

void House::React(Client& client, bool positive) {
    // No line to say: the bubble goes, the body shows the mood.
    if (DialogueActor* actor = client.ClientActor.Get()) actor->Respond("", positive);
}

}  // namespace openhouse
