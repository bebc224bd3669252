// The camera director: a table from camera states to virtual cameras, with cuts and one-off
// blend durations that put the brain's default blend back by themselves.
//
//   CameraControl::Instance()->SetCameraState(CameraState::Design, /*doCut=*/true);
//   CameraControl::Instance()->SetCameraFocus(CameraState::Design, slotCamera);
//
// Switching enables exactly the cameras of the requested state among the table's entries and
// disables the others; cameras outside the table (plots, houses) belong to their owners.
// From the end of the first frame the brain's blend at rest is ease-in-out with the duration
// it was authored with.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/camera.h"

namespace openhouse {

enum class CameraState : int32_t {
    InGame = 0,
    FailGame = 1,
    EndGame = 2,
    PreGame = 3,
    CustomerProfile = 4,
    HouseSelect = 5,
    Dialogue = 6,
    Design = 7,
    Realtor = 8,
};
OPENHOUSE_DECLARE_ENUM(CameraState)
const char* CameraStateName(CameraState s);

struct CameraDetails {
    OPENHOUSE_RECORD(CameraDetails)
public:
    CameraState associatedCameraState = CameraState::InGame;
    Handle<VirtualCamera> camera;
};

class CameraControl final : public Component {
    OPENHOUSE_TYPE(CameraControl)
public:
    std::vector<CameraDetails> allDetails;
    Handle<GameObject> windLines;
    uint64_t cameraTransitionRoutine = 0;  // the running blend restore, 0 for none
    Handle<CameraBrain> brain;
    float defaultTransitionDuration = 0;  // seconds, the brain's authored blend

    static CameraControl* Instance();
    CameraBrain* Brain() const { return brain.Get(); }

    void SetCameraState(CameraState state, bool doCut,
                        std::optional<float> transitionDuration = std::nullopt);
    void SetCameraState(const std::vector<CameraState>& states);
    VirtualCamera* GetCamera(CameraState state) const;
    void SetCameraFocus(CameraState state, VirtualCamera* camera);
    void AttachToTruck(GameObject* target);
    void SetWindLinesActivationStatus(bool status);

    void Awake() override;

private:
    Routine RevertCameraCut(float time);
};

}  // namespace openhouse
