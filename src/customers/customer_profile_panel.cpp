// The customer profile panel's registration and behaviour.
#include "customers/customer_profile_panel.h"

#include "customers/client.h"
#include "customers/customer_profile.h"
#include "flow/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/trace.h"

namespace openhouse {

// Fills the panel's labels from the current client's profile and fires the reveal animation. The
// two are separate: OnEnable only triggers the animation, through the animator that Awake looked
// up, and the text changes only when Populate is called. Each Populate draws a new name into the
// shared PlayerName, so a second call for the same customer renames them.
OPENHOUSE_REGISTER(CustomerProfilePanel, UICanvasElement) {
    r.Field("nameText", &CustomerProfilePanel::nameText).Required();
    r.Field("budgetText", &CustomerProfilePanel::budgetText).Required();
    r.Field("bedroomsText", &CustomerProfilePanel::bedroomsText).Required();
    r.Operation("Populate", &CustomerProfilePanel::Populate);
    r.Operation("RevealProfile", &CustomerProfilePanel::RevealProfile);
}

std::string CustomerProfilePanel::PlayerName;
const char* const CustomerProfilePanel::Reveal = "Reveal";

void CustomerProfilePanel::Awake() {
    animator = GetComponent<Animator>();
}

void CustomerProfilePanel::OnEnable() {
    RevealProfile();
}

void CustomerProfilePanel::RevealProfile() {
    if (Animator* a = animator.Get()) a->SetTrigger(Reveal);
}

void CustomerProfilePanel::Populate() {
    GameManager* level = GameManager::Instance();
    const Client* client = level ? level->CurrentClient.get() : nullptr;
    const CustomerProfile* profile = client ? client->Profile.Get() : nullptr;
    // Leaves before any draw, so the labels and PlayerName keep their previous values.
    if (!profile) {
        Log::Error("CustomerProfilePanel: no current customer to show");
        return;
    }
    std::string firstName, lastName;
    CustomerProfile::GenerateRandomName(firstName, lastName, profile->CustomerSex);
    // An empty name table gives an empty part, so without surnames this is the first name and a
    // trailing space.
    PlayerName = firstName + " " + lastName;

    // Each label is checked by itself, so a missing one does not stop the others or the trace
    // record.
    if (UILabel* l = nameText.Get()) l->SetText(PlayerName);
    if (UILabel* l = budgetText.Get()) l->SetText(profile->FormatBudget());
    if (UILabel* l = bedroomsText.Get()) l->SetText(profile->FormatBedrooms());
    Trace::Write("customer", {{"profile", profile->assetId},
                              {"name", PlayerName},
                              {"budget", profile->Budget},
                              {"bedrooms", profile->Bedrooms}});
}

}  // namespace openhouse
