// The desire rows.
#include "dialogue/customer_dialogue_perk.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Shows a desire through the base row and turns the answer about it into an animator value.
OPENHOUSE_REGISTER(CustomerDialoguePerk, Perk) {
    r.Field("anim", &CustomerDialoguePerk::anim).Required();
    r.Operation("ResetState", &CustomerDialoguePerk::ResetState);
}

const char* const CustomerDialoguePerk::QuestionStatus = "QuestionStatus";

void CustomerDialoguePerk::SetTrait(const DialogueOption& desire) {
    Perk::SetTrait(desire.CustomerDesireDescription, true);
    if (UIImage* image = icon.Get()) {
        // Any earlier picture is cleared so that the image carries only the option's code point,
        // written after the base call.
        image->picture.clear();
        image->icon = desire.DialogueIconSprite;
    }
}

void CustomerDialoguePerk::SetCorrectStatus(bool isCorrect) {
    if (Animator* a = anim.Get()) a->SetInteger(QuestionStatus, isCorrect ? 1 : 0);
}

}  // namespace openhouse
