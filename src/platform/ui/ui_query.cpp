/*
 * Forwards the question to UISystem, so callers need not include ui.h.
 */
#include "platform/ui/ui_query.h"

#include "platform/ui/ui.h"

namespace openhouse {

bool UiPointerOverAnyElement() {
    return UISystem::PointerOverAnyElement();
}

}  // namespace openhouse
