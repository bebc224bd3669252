// Icon-and-text rows and their colour states.
#include "presentation/perk.h"

#include "platform/core/type_builder.h"
#include "presentation/color_manager.h"

namespace openhouse {

// Fills a row's label and icon and recolours the label from the shared palette. Each colour
// operation looks the palette up when called and passes one colour to ColorField, so without a
// palette the label keeps its present colour.
OPENHOUSE_REGISTER(Perk, Component) {
    r.Field("icon", &Perk::icon);
    r.Field("text", &Perk::text).Required();
    r.Operation("ColorPositive", &Perk::ColorPositive);
    r.Operation("ColorNegative", &Perk::ColorNegative);
    r.Operation("ColorDisabled", &Perk::ColorDisabled);
    r.Operation("ResetColor", &Perk::ResetColor);
}

void Perk::SetTrait(const std::string& descriptionString, bool enableIcon) {
    if (UILabel* label = text.Get()) label->SetText(descriptionString);
    if (UIImage* image = icon.Get()) image->SetEnabled(enableIcon);
}

void Perk::ColorPositive() {
    if (ColorManager* palette = ColorManager::Instance()) ColorField(palette->Positive);
}

void Perk::ColorNegative() {
    if (ColorManager* palette = ColorManager::Instance()) ColorField(palette->NegativeLight);
}

void Perk::ColorDisabled() {
    if (ColorManager* palette = ColorManager::Instance()) ColorField(palette->Disabled);
}

// Goes to the palette's PrimaryText, not to whatever colour the label was authored with.
void Perk::ResetColor() {
    if (ColorManager* palette = ColorManager::Instance()) ColorField(palette->PrimaryText);
}

// Only the label is tinted; the icon keeps its own colour in every state.
void Perk::ColorField(Color c) {
    if (UILabel* label = text.Get()) label->color = c;
}

}  // namespace openhouse
