// The realtor's office.
#include "customers/realtor_manager.h"

#include "customers/client.h"
#include "flow/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/scene/animator.h"

namespace openhouse {

// Switches the office objects on and off and places the current client's model among them. The
// show and hide operations share one helper that passes over a handle with no object, while
// SpawnClient asks the level controller for its client and hands over the place to stand. Placing
// a client does not show the office, so ShowRealtor has to be called as well.
OPENHOUSE_REGISTER(RealtorManager, Component) {
    r.Field("realtorScene", &RealtorManager::realtorScene).Required();
    r.Field("characterSpace", &RealtorManager::characterSpace).Required();
    r.Field("pictureFrame", &RealtorManager::pictureFrame);
    r.Field("entranceTrigger", &RealtorManager::entranceTrigger);
    r.Operation("ShowRealtor", &RealtorManager::ShowRealtor);
    r.Operation("HideRealtor", &RealtorManager::HideRealtor);
    r.Operation("ShowPictureFrame", &RealtorManager::ShowPictureFrame);
    r.Operation("HidePictureFrame", &RealtorManager::HidePictureFrame);
    r.Operation("SpawnClient", &RealtorManager::SpawnClient);
}

namespace {
void Show(const Handle<GameObject>& object, bool shown) {
    if (GameObject* go = object.Get()) go->SetActive(shown);
}
}  // namespace

void RealtorManager::ShowRealtor() {
    Show(realtorScene, true);
}

void RealtorManager::HideRealtor() {
    Show(realtorScene, false);
}

void RealtorManager::ShowPictureFrame() {
    Show(pictureFrame, true);
}

void RealtorManager::HidePictureFrame() {
    Show(pictureFrame, false);
}

void RealtorManager::SpawnClient() {
    GameManager* level = GameManager::Instance();
    Client* client = level ? level->CurrentClient.get() : nullptr;
    if (!client) {
        Log::Error("RealtorManager: no current client to place in the office");
        return;
    }
    // ClientModel is read only after this call, since the trigger is meant for the model being
    // placed. Without a model, or without an Animator in it, the trigger is skipped and nothing is
    // logged.
    client->SpawnClient(characterSpace.Get());
    if (entranceTrigger.empty()) return;
    if (GameObject* model = client->ClientModel.Get())
        if (Animator* walk = model->GetComponentInChildren<Animator>(true))
            walk->SetTrigger(entranceTrigger);
}

}  // namespace openhouse
