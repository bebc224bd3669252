// Save folder write-through: nothing to do on the desktop; the web page's mirror otherwise.
#include "platform/services/save_sync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace openhouse {

void SaveFolderChanged() {
#ifdef __EMSCRIPTEN__
    // The page's script owns the mount (web/shell/pre.js); it coalesces overlapping writes.
    EM_ASM({
        if (Module["openHouseSaveChanged"]) Module["openHouseSaveChanged"]();
    });
#endif
}

}  // namespace openhouse
