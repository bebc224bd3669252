// Plots pass everything on to their house.
#include "houses/plot.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Registers the house field as required and exposes the operations by name, then forwards each
// call. The weak handle is resolved anew on every call, so a house destroyed in between is
// skipped. Profile and Advance return values, so they also need an answer for that case.
OPENHOUSE_REGISTER(Plot, Component) {
    r.Field("house", &Plot::house).Required();
    r.Operation("SetAsFocus", &Plot::SetAsFocus);
    r.Operation("Show", &Plot::Show);
    r.Operation("Hide", &Plot::Hide);
    r.Operation("ShowInterior", &Plot::ShowInterior);
    r.Operation("HideInterior", &Plot::HideInterior);
    r.Operation("ShowUpgrades", &Plot::ShowUpgrades);
    r.Operation("HideUpgrades", &Plot::HideUpgrades);
    r.Operation("ShowAllUpgrades", &Plot::ShowAllUpgrades);
    r.Operation("HideAllUpgrades", &Plot::HideAllUpgrades);
    r.Operation("CycleActiveUpgradeSlot", &Plot::CycleActiveUpgradeSlot);
    r.Operation("Reset", &Plot::Reset);
    r.Operation("ResetUpgrades", &Plot::ResetUpgrades);
}

// Null means either no house or a house whose own profile handle is empty.
HouseProfile* Plot::Profile() const {
    House* h = house.Get();
    return h ? h->profile.Get() : nullptr;
}

void Plot::SetAsFocus() {
    if (House* h = house.Get()) h->SetAsFocus();
}
void Plot::Show() {
    if (House* h = house.Get()) h->Show();
}
void Plot::Hide() {
    if (House* h = house.Get()) h->Hide();
}
void Plot::ShowInterior() {
    if (House* h = house.Get()) h->ShowInterior();
}
void Plot::HideInterior() {
    if (House* h = house.Get()) h->HideInterior();
}
// Makes no slot call of its own, unlike ShowAllUpgrades.
void Plot::ShowUpgrades() {
    ShowInterior();
}
void Plot::HideUpgrades() {
    HideInterior();
}
void Plot::ShowAllUpgrades() {
    if (House* h = house.Get()) {
        h->ShowInterior();
        h->ShowAllSlots();
    }
}
void Plot::HideAllUpgrades() {
    if (House* h = house.Get()) {
        h->HideInterior();
        h->HideAllSlots();
    }
}
void Plot::CycleActiveUpgradeSlot() {
    if (House* h = house.Get()) h->NextUpgradeSlot();
}
// Differs from ResetUpgrades only in the flag handed to House::Reset.
void Plot::Reset() {
    if (House* h = house.Get()) h->Reset(true);
}
void Plot::ResetUpgrades() {
    if (House* h = house.Get()) h->Reset(false);
}
// Without a house the result is true, so a caller repeating until done does not wait forever on an
// empty plot.
bool Plot::Advance() {
    House* h = house.Get();
    return h ? h->Advance() : true;
}

}  // namespace openhouse
