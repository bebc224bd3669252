// Dialogue options: registration, the response lines and the step record.
#include "dialogue/dialogue_option.h"

#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Registers the authored texts and icon of a desire, and decides for one dialogue step which
// button is right. Both step methods compare handles, so two options with equal texts remain
// different.
OPENHOUSE_REGISTER(DialogueOption, Asset) {
    // Font Awesome keeps its icons in the Private Use Area.
    r.Field("DialogueIconSprite", &DialogueOption::DialogueIconSprite).Range(0xE000, 0xF8FF);
    r.Field("CustomerDesireDescription", &DialogueOption::CustomerDesireDescription);
    r.Field("CustomerDesireDescriptionLong", &DialogueOption::CustomerDesireDescriptionLong);
    r.Field("ConvincingDescription", &DialogueOption::ConvincingDescription);
}

const std::array<std::string, 3> DialogueOption::PositiveResponse = {"Love It!", "Awesome!",
                                                                     "Perfect!"};
const std::array<std::string, 3> DialogueOption::NegativeResponse = {"Hate That!", "Meh...",
                                                                     "Don't Like That.."};

// If the desire is at position 2, the answer is 2; if it is not in the list, the answer is -1.
int32_t DialogueStep::CorrectOption() const {
    for (size_t i = 0; i < Options.size(); ++i)
        if (Options[i] == ClientOption) return static_cast<int32_t>(i);
    return -1;
}

bool DialogueStep::IsCorrectOption(int32_t option, Handle<DialogueOption>& chosen) const {
    // The negative test must come first, because -1 cast to size_t would become a huge position.
    if (option < 0 || static_cast<size_t>(option) >= Options.size()) {
        Log::Error("DialogueStep: no option at position " + std::to_string(option));
        chosen.Reset();
        return false;
    }
    chosen = Options[static_cast<size_t>(option)];
    // An empty entry never counts as right, whatever ClientOption holds. A wrong pick still leaves
    // its option in chosen.
    return chosen.Get() != nullptr && chosen == ClientOption;
}

}  // namespace openhouse
