// The intake's entry points.
#include "customers/profile_manager.h"

#include "customers/client_preview.h"
#include "flow/game_manager.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(ProfileManager, Component) {
    r.Field("clientPreview", &ProfileManager::clientPreview).Required();
    r.Field("clientPreviewObject", &ProfileManager::clientPreviewObject);
    r.Operation("StartCustomerPreview", &ProfileManager::StartCustomerPreview);
    r.Operation("CloseCustomerPreview", &ProfileManager::CloseCustomerPreview);
    r.Operation("ShowProfile", &ProfileManager::ShowProfile);
}

// With no preview assigned the client is still returned, but its Profile keeps the value it was
// constructed with.
std::unique_ptr<Client> ProfileManager::NewClient() {
    auto client = std::make_unique<Client>();
    if (ClientPreview* preview = clientPreview.Get()) client->Profile = preview->ChooseRandom();
    return client;
}

// The office opens before the profile, so the scene has been asked to show by the time ShowProfile
// spawns the client.
void ProfileManager::StartCustomerPreview() {
    ShowScene();
    ShowProfile();
}

// The two halves don't depend on each other: without a level controller the profile is still
// hidden, and without a preview the office still closes.
void ProfileManager::CloseCustomerPreview() {
    HideScene();
    HideProfile();
}

// Also an operation of its own, which spawns and displays without opening the office.
void ProfileManager::ShowProfile() {
    ClientPreview* preview = clientPreview.Get();
    if (!preview) return;
    preview->SpawnClient(true);
    preview->DisplayProfile();
}

void ProfileManager::ShowScene() {
    if (GameManager* level = GameManager::Instance()) level->OpenRealtorScene(false);
}

void ProfileManager::HideScene() {
    if (GameManager* level = GameManager::Instance()) level->CloseRealtorScene();
}

void ProfileManager::HideProfile() {
    if (ClientPreview* preview = clientPreview.Get()) preview->HideProfile();
}

}  // namespace openhouse
