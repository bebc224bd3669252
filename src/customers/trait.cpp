// The dash-and-text label.
#include "customers/trait.h"

#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(Trait, Component) {
    r.Field("traitText", &Trait::traitText).Required();
    r.Operation("SetText", &Trait::SetText);
}

// An empty body still writes the dash and its space; an unset label leaves the call without
// effect.
void Trait::SetText(const std::string& body) {
    if (UILabel* label = traitText.Get()) label->SetText("- " + body);
}

}  // namespace openhouse
