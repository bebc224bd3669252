// The customer intake's entry points for the level controller: make the level's client, open
// the office with the profile, close both again.
//
//   CurrentClient = profileManager->NewClient();
//   profileManager->StartCustomerPreview();   // office and panel on
//   profileManager->CloseCustomerPreview();   // both off, before house selection
//
// A scene component; the client it makes is owned by the caller.
#pragma once

#include <memory>

#include "customers/client.h"
#include "platform/core/object.h"

namespace openhouse {

class ClientPreview;

class ProfileManager final : public Component {
    OPENHOUSE_TYPE(ProfileManager)
public:
    Handle<ClientPreview> clientPreview;
    Handle<GameObject> clientPreviewObject;  // authored for the scene's designers; unused by code

    std::unique_ptr<Client> NewClient();
    void StartCustomerPreview();
    void CloseCustomerPreview();
    void ShowProfile();

private:
    void ShowScene();
    void HideScene();
    void HideProfile();
};

}  // namespace openhouse
