// An icon-and-text row whose text takes the palette's colour states: the bedrooms and price
// rows of the house selection and the desire rows of the dialogue.
//
//   perk->SetTrait("3 Bedrooms", true);
//   met ? perk->ColorPositive() : perk->ColorNegative();
//
// Only the text changes colour; the icon keeps its own. The colour states read the scene's
// ColorManager and do nothing when there is none.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class Perk : public Component {
    OPENHOUSE_TYPE(Perk)
public:
    Handle<UIImage> icon;
    Handle<UILabel> text;

    void SetTrait(const std::string& descriptionString, bool enableIcon);
    void ColorPositive();  // palette Positive
    void ColorNegative();  // palette NegativeLight: the light tone reads better on a row
    void ColorDisabled();  // palette Disabled
    void ResetColor();     // palette PrimaryText
    void ColorField(Color c);
};

}  // namespace openhouse
