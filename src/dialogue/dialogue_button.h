// One option button of the dialogue screen: the option's icon and the agent's line, on a
// background whose colour tells a right pick from a wrong one.
//
//   button->Initialize(*garden);                 // icon and "The garden is a real sun trap."
//   button->SetButtonColor(palette->PositiveLight);
//
// A scene component that only writes its images and label; it owns nothing.
#pragma once

#include <vector>

#include "dialogue/dialogue_option.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class DialogueButton final : public Component {
    OPENHOUSE_TYPE(DialogueButton)
public:
    std::vector<Handle<UIImage>> allIconImages;
    Handle<UIImage> backgroundImage;
    Handle<UILabel> optionText;

    void Initialize(const DialogueOption& option);
    void SetButtonColor(Color color);
    // The option shown, as a player reads it off the button; null before the first.
    const DialogueOption* Option() const { return option_.Get(); }

private:
    Handle<const DialogueOption> option_;
};

}  // namespace openhouse
