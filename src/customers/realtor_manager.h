// The realtor's office: shows and hides it, its picture frame, and stands the current
// customer's model in it.
//
//   realtorManager->ShowRealtor();
//   realtorManager->SpawnClient();     // the current client's model under characterSpace
//
// A scene component; the office objects belong to the scene, the model to the client.
#pragma once

#include "platform/core/object.h"

namespace openhouse {

class RealtorManager final : public Component {
    OPENHOUSE_TYPE(RealtorManager)
public:
    Handle<GameObject> realtorScene;
    Handle<GameObject> characterSpace;  // where the customer stands
    Handle<GameObject> pictureFrame;

    void ShowRealtor();
    void HideRealtor();
    // Offered to authored controls and animation events.
    void ShowPictureFrame();
    void HidePictureFrame();
    void SpawnClient();
};

}  // namespace openhouse
