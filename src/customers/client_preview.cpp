// The customer type of each level and the profile panel's visibility.
#include "customers/client_preview.h"

#include <algorithm>

#include "customers/customer_profile_panel.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Picks a customer type at random while holding back recent picks, and switches the profile panel
// on and off. ChooseRandom only returns its pick and remembers it in the class-wide queue; it does
// not touch the panel or the current client. DisplayProfile has the panel read the level's current
// client, so that client needs its profile before the call.
OPENHOUSE_REGISTER(ClientPreview, Component) {
    r.Field("customerProfilePanel", &ClientPreview::customerProfilePanel).Required();
    r.Field("characterSpace", &ClientPreview::characterSpace);
    r.Field("availableProfiles", &ClientPreview::availableProfiles).Required().NonEmpty();
    r.Field("currentCharacter", &ClientPreview::currentCharacter);
    r.Operation("DisplayProfile", &ClientPreview::DisplayProfile);
    r.Operation("HideProfile", &ClientPreview::HideProfile);
}

namespace {
constexpr size_t kRememberedChoices = 2;
}  // namespace

std::deque<Handle<CustomerProfile>>& ClientPreview::PreviouslyChosen() {
    static std::deque<Handle<CustomerProfile>> queue;
    return queue;
}

SystemRandom& ClientPreview::Random() {
    static SystemRandom random = SystemRandom::TimeSeeded();
    return random;
}

CustomerProfile* ClientPreview::ChooseRandom() {
    // With three distinct types the order becomes a fixed cycle: after A and B only C is free,
    // then A drops out of the queue and is the only one free.
    auto& recent = PreviouslyChosen();
    // With only one or two types on offer, every one of them is recent sooner or later.
    if (availableProfiles.size() == recent.size()) recent.clear();

    std::vector<CustomerProfile*> candidates;
    candidates.reserve(availableProfiles.size());
    for (const auto& entry : availableProfiles) {
        CustomerProfile* profile = entry.Get();
        if (!profile) continue;
        bool isRecent = std::any_of(recent.begin(), recent.end(),
                                    [&](const auto& r) { return r.Get() == profile; });
        // A type listed twice still enters once, so repeating it in the data does not raise its
        // odds.
        bool listed = std::find(candidates.begin(), candidates.end(), profile) != candidates.end();
        if (!isRecent && !listed) candidates.push_back(profile);
    }
    if (candidates.empty()) {
        Log::Error("ClientPreview: no customer profile left to choose from");
        return nullptr;
    }

    CustomerProfile* pick =
        candidates[static_cast<size_t>(Random().Next(static_cast<int32_t>(candidates.size())))];
    recent.push_back(pick);
    // Trimming after the push keeps the newest pick and drops the oldest.
    if (recent.size() > kRememberedChoices) recent.pop_front();
    return pick;
}

void ClientPreview::DisplayProfile() {
    CustomerProfilePanel* panel = customerProfilePanel.Get();
    if (!panel) return;
    // Switching on an inactive panel starts its reveal through OnEnable; Populate then fills the
    // labels.
    panel->gameObject()->SetActive(true);
    panel->Populate();
}

void ClientPreview::HideProfile() {
    if (CustomerProfilePanel* panel = customerProfilePanel.Get())
        panel->gameObject()->SetActive(false);
}

void ClientPreview::SpawnClient(bool) {}

}  // namespace openhouse
