// Moves its object at a steady world velocity: clouds carried by the wind.
//
//   { "type": "Drift", "fields": { "velocity": [0.6, 0, 0.1] } }
//
// Game time, so a pause holds the clouds too. Pair it with ResetPosition to bring them back.
#pragma once

#include "platform/core/object.h"

namespace openhouse {

class Drift final : public Component {
    OPENHOUSE_TYPE(Drift)
public:
    Vec3 velocity;  // scene units per second, world

    void Update() override;
};

}  // namespace openhouse
