// The level's customer record: the judgement of the chosen house and the customer's model.
#include "customers/client.h"

#include "dialogue/dialogue_manager.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "platform/core/log.h"

namespace openhouse {

// Judges a house against the customer's profile and keeps one model in the scene for them. CostMet
// and BedroomsMet work afresh from the Profile and SelectedHouse handles at each call, while
// SetHouseFlags stores both results, which then stay put when another house is selected. The
// desires are drawn once, here, so the dialogue manager must already exist; without it Traits
// stays empty.
Client::Client() {
    if (DialogueManager* dialogue = DialogueManager::Instance())
        Traits = dialogue->GenerateTraits();
    else
        Log::Error("Client: no dialogue manager to draw the customer's desires from");
}

Client* Client::Current() {
    GameManager* level = GameManager::Instance();
    return level ? level->CurrentClient.get() : nullptr;
}

bool Client::CostMet() const {
    const CustomerProfile* profile = Profile.Get();
    const House* house = SelectedHouse.Get();
    // Equality passes: a budget of 300000 covers a cost of 300000.
    return profile && house && profile->Budget >= house->Cost;
}

bool Client::BedroomsMet() const {
    const CustomerProfile* profile = Profile.Get();
    const House* house = SelectedHouse.Get();
    return profile && house && house->Bedrooms >= profile->Bedrooms;
}

void Client::SetHouseFlags() {
    CouldAfford = CostMet();
    HasEnoughBedrooms = BedroomsMet();
}

void Client::SpawnClient(GameObject* anchor) {
    // Goes before the level check, so a failed spawn leaves no old model behind.
    DestroyClientModel();
    GameManager* level = GameManager::Instance();
    if (!level) {
        Log::Error("Client: no level controller to place the customer's model");
        return;
    }
    level->SpawnClient(anchor, ClientModel, /*freezeAnimations=*/false);
    GameObject* model = ClientModel.Get();
    ClientActor = model ? model->GetComponentInChildren<DialogueActor>(true) : nullptr;
}

void Client::DestroyClientModel() {
    if (GameObject* model = ClientModel.Get()) Destroy(model);
    ClientModel.Reset();
}

}  // namespace openhouse
