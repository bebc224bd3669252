/*
 * Keeps no result between calls; UISystem is asked afresh each time.
 */
#include "platform/ui_query.h"

#include "platform/ui.h"

namespace openhouse {

bool UiPointerOverAnyElement() {
    return UISystem::PointerOverAnyElement();
}

}  // namespace openhouse
