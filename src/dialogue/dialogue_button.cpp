// An option button's contents.
#include "dialogue/dialogue_button.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Copies a dialogue option onto a button's label and icons and remembers which option it was.
OPENHOUSE_REGISTER(DialogueButton, Component) {
    r.Field("allIconImages", &DialogueButton::allIconImages);
    r.Field("backgroundImage", &DialogueButton::backgroundImage).Required();
    r.Field("optionText", &DialogueButton::optionText).Required();
}

void DialogueButton::Initialize(const DialogueOption& option) {
    // This refers to the caller's object, so pass the asset itself rather than a temporary copy,
    // or Option() loses what the button shows.
    option_ = &option;
    if (UILabel* label = optionText.Get()) label->SetText(option.ConvincingDescription);
    for (const Handle<UIImage>& image : allIconImages) {
        if (UIImage* i = image.Get()) {
            i->picture.clear();
            i->icon = option.DialogueIconSprite;
        }
    }
}

void DialogueButton::SetButtonColor(Color color) {
    if (UIImage* background = backgroundImage.Get()) background->color = color;
}

}  // namespace openhouse
