#include "platform/ui_query.h"

namespace openhouse {

// Stand-in until the UI service answers: nothing is hit.
bool UiPointerOverAnyElement() {
    return false;
}

}  // namespace openhouse
