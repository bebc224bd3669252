// Drift: a steady move in game time.
#include "presentation/drift.h"

#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(Drift, Component) {
    r.Field("velocity", &Drift::velocity);
}

void Drift::Update() {
    gameObject()->SetPosition(gameObject()->Position() + velocity * Time::deltaTime());
}

}  // namespace openhouse
