// The customer model's reaction: a spoken line on the dialogue screen and a happy or angry
// animation.
//
//   client->ClientActor->Respond("Love It!", true);   // bubble shows the line, "Happy" plays
//   client->ClientActor->Respond("", false);          // bubble hidden, "Angry" plays
//
// A component on the root of every customer model. `anim` is the model's animator, authored
// or, when left out, found on the model when it is loaded. The line reaches the screen through
// the canvas registry's plain dialogue panel; without one the line is reported as an error and
// the animation still plays.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/scene/animator.h"

namespace openhouse {

class DialogueActor final : public Component {
    OPENHOUSE_TYPE(DialogueActor)
public:
    Handle<Animator> anim;

    static const char* const Happy;  // animator triggers
    static const char* const Angry;

    void Respond(const std::string& body, bool isPositive);
    void Clear();

    void Awake() override;
};

}  // namespace openhouse
