// ResetPosition: the start recorded before the first frame, the jump back every frame.
#include "presentation/reset_position.h"

#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(ResetPosition, Component) {
    r.Field("distanceToReset", &ResetPosition::distanceToReset);
}

void ResetPosition::Start() {
    startPosition = gameObject()->Position();
}

void ResetPosition::Update() {
    if (Distance(startPosition, gameObject()->Position()) >= distanceToReset)
        gameObject()->SetPosition(startPosition);
}

}  // namespace openhouse
