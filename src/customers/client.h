// The level's customer: which profile arrived, which house they were shown, how the choice
// was judged and the model standing in the scene.
//
//   auto client = std::make_unique<Client>();
//   client->Profile = chosenProfile;
//   client->SpawnClient(officeAnchor);           // a fresh model under the anchor
//   if (client->BedroomsMet() && client->CostMet()) ...
//
// A plain record owned by the level controller (GameManager::CurrentClient) for one level;
// the scene reload discards it with its model. It owns nothing but weak handles.
#pragma once

#include <cstdint>
#include <vector>

#include "customers/customer_profile.h"
#include "dialogue/dialogue_actor.h"
#include "dialogue/dialogue_option.h"
#include "platform/core/object.h"

namespace openhouse {

class House;  // houses/house.h

class Client {
public:
    // Draws the three desires from the scene's dialogue manager.
    Client();
    // The level controller's current client; null without a level or a client.
    static Client* Current();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Handle<CustomerProfile> Profile;
    Handle<House> SelectedHouse;
    // The customer's three desires, in the order the dialogue asks about them.
    std::vector<Handle<DialogueOption>> Traits;
    // The customer's reaction component on the model.
    Handle<DialogueActor> ClientActor;
    Handle<GameObject> ClientModel;
    bool CouldAfford = false;
    bool HasEnoughBedrooms = false;
    int32_t NumCorrectPrompts = 0;

    // Both need Profile and SelectedHouse; without either they read false.
    bool CostMet() const;      // the budget covers the house's cost
    bool BedroomsMet() const;  // the house has at least the wanted bedrooms
    // Keeps the judgement of the house in focus at the moment of choosing.
    void SetHouseFlags();
    // Replaces the customer's model with a new one under `anchor`.
    void SpawnClient(GameObject* anchor);
    void DestroyClientModel();
};

}  // namespace openhouse
