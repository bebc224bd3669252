// Puts its object back where it started once it has drifted too far (clouds in the wind).
//
//   { "type": "ResetPosition", "fields": { "distanceToReset": 40 } }
//
// The start is the object's world position before its first frame; every frame, an object at
// least distanceToReset scene units from it goes back there. It moves nothing by itself.
#pragma once

#include "platform/core/object.h"

namespace openhouse {

class ResetPosition final : public Component {
    OPENHOUSE_TYPE(ResetPosition)
public:
    float distanceToReset = 5.0f;  // scene units
    Vec3 startPosition;            // world, recorded before the first frame

    void Start() override;
    void Update() override;
};

}  // namespace openhouse
