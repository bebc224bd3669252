// The palette's registration and its single-instance rule.
#include "presentation/color_manager.h"

#include "platform/core/type_builder.h"
#include "presentation/singleton.h"

namespace openhouse {

// Exposes the palette's colours to scene data by field name and gives other code one shared
// instance, which Awake registers and Instance looks up. Callers should allow for a null result.
OPENHOUSE_REGISTER(ColorManager, Component) {
    r.Field("Positive", &ColorManager::Positive);
    r.Field("Negative", &ColorManager::Negative);
    r.Field("PositiveLight", &ColorManager::PositiveLight);
    r.Field("NegativeLight", &ColorManager::NegativeLight);
    r.Field("PrimaryText", &ColorManager::PrimaryText);
    r.Field("PrimaryBackground", &ColorManager::PrimaryBackground);
    r.Field("Objective", &ColorManager::Objective);
    r.Field("Disabled", &ColorManager::Disabled);
}

ColorManager* ColorManager::Instance() {
    return Singleton<ColorManager>::Get();
}

void ColorManager::Awake() {
    // The result can be ignored because no further set-up follows that a rejected instance would
    // have to skip.
    Singleton<ColorManager>::Register(this);
}

}  // namespace openhouse
