// A desire row of the dialogue screen: the desire's icon and short wording, and the row's
// answer to the step about it (the animator's "QuestionStatus": 1 right, 0 wrong).
//
//   row->SetTrait(*client->Traits[0].Get());
//   row->SetCorrectStatus(true);   // the row shows a check and the positive colour
//
// The status animation is authored; before any answer the parameter keeps its default, which
// shows neither mark.
#pragma once

#include "dialogue/dialogue_option.h"
#include "platform/scene/animator.h"
#include "presentation/perk.h"

namespace openhouse {

class CustomerDialoguePerk final : public Perk {
    OPENHOUSE_TYPE(CustomerDialoguePerk)
public:
    Handle<Animator> anim;

    static const char* const QuestionStatus;  // the animator's int

    using Perk::SetTrait;
    void SetTrait(const DialogueOption& desire);
    void ResetState() { ResetColor(); }
    void SetCorrectStatus(bool isCorrect);
};

}  // namespace openhouse
