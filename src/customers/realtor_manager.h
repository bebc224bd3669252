// The realtor's office: shows and hides it, its picture frame, and stands the current
// customer's model in it.
//
//   realtorManager->ShowRealtor();
//   realtorManager->SpawnClient();     // the current client's model under characterSpace
//
// A new customer may walk in: their model's animator gets the authored entranceTrigger as it
// is placed (the profile's reveal is timed to follow it). A scene component; the office
// objects belong to the scene, the model to the client.
#pragma once

#include <string>

#include "platform/core/object.h"

namespace openhouse {

class RealtorManager final : public Component {
    OPENHOUSE_TYPE(RealtorManager)
public:
    Handle<GameObject> realtorScene;
    Handle<GameObject> characterSpace;  // where the customer stands
    Handle<GameObject> pictureFrame;
    std::string entranceTrigger;  // set on a new customer's animator; empty: they stand there

    void ShowRealtor();
    void HideRealtor();
    // Offered to authored controls and animation events.
    void ShowPictureFrame();
    void HidePictureFrame();
    void SpawnClient();
};

}  // namespace openhouse
