// A desire a customer may have, as the dialogue shows it, and one step of the dialogue.
//
//   const auto* garden = Assets::Find<DialogueOption>("assets/dialogue/options#garden");
//   label->SetText(garden->ConvincingDescription);          // what the agent says
//   Handle<DialogueOption> chosen;
//   bool right = step.IsCorrectOption(1, chosen);           // the second button
//
// Options are authored data assets and never change at run time; they are told apart by
// identity (the same asset), never by their texts. A DialogueStep is a plain record made by
// the dialogue manager and holds weak handles only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/scene/asset.h"
#include "platform/ui/icon.h"

namespace openhouse {

class DialogueOption final : public Asset {
    OPENHOUSE_TYPE(DialogueOption)
public:
    Icon DialogueIconSprite = Icon::None;       // shown beside the desire and the option
    std::string CustomerDesireDescription;      // short: the desire rows
    std::string CustomerDesireDescriptionLong;  // the customer's own words (chat screen)
    std::string ConvincingDescription;          // the agent's line: the option button

    // The customer's exclamations after a pick; index 0 to 2.
    static const std::array<std::string, 3> PositiveResponse;
    static const std::array<std::string, 3> NegativeResponse;
};

struct DialogueStep {
    Handle<DialogueOption> ClientOption;          // the desire this step is about
    std::vector<Handle<DialogueOption>> Options;  // three: the desire and two decoys, per button

    DialogueStep() = default;
    // `options` in button order: the desire and its two decoys, shuffled.
    DialogueStep(Handle<DialogueOption> desire, std::vector<Handle<DialogueOption>> options)
        : ClientOption(std::move(desire)), Options(std::move(options)) {}

    // The button (0 to 2) that shows the desire: the first entry that is the same option.
    int32_t CorrectOption() const;
    // chosen := the option at button `option`; true when it is the desire. A position outside
    // the list logs an error, empties chosen and answers false.
    bool IsCorrectOption(int32_t option, Handle<DialogueOption>& chosen) const;
};

}  // namespace openhouse
