// Chooses the level's customer type, never one of the two most recent while there are
// others, and shows or hides the profile panel.
//
//   Handle<CustomerProfile> type = preview->ChooseRandom();
//   preview->DisplayProfile();          // panel on, filled with a fresh name
//
// The recent-choices queue and the generator behind the choice are class-wide: they live for
// the whole run and carry over the scene reload between levels, so consecutive levels differ.
// The component itself belongs to the scene and owns nothing.
#pragma once

#include <deque>
#include <vector>

#include "customers/customer_profile.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace openhouse {

class CustomerProfilePanel;

class ClientPreview final : public Component {
    OPENHOUSE_TYPE(ClientPreview)
public:
    Handle<CustomerProfilePanel> customerProfilePanel;
    Handle<GameObject> characterSpace;  // authored for the scene's designers; unused by code
    std::vector<Handle<CustomerProfile>> availableProfiles;
    Handle<GameObject> currentCharacter;  // authored for the scene's designers; unused by code

    // The most recent choices, oldest first, at most two.
    static std::deque<Handle<CustomerProfile>>& PreviouslyChosen();
    // Made at first use from a time-based seed (or the master seed).
    static SystemRandom& Random();

    // Null, with an error logged, when nothing is left to choose from.
    CustomerProfile* ChooseRandom();
    void DisplayProfile();
    void HideProfile();
    // The office places the model (RealtorManager::SpawnClient); nothing to do here.
    void SpawnClient(bool freezeCharacter);
};

}  // namespace openhouse
