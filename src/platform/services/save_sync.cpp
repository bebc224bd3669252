// Save folder write-through: nothing to do on the desktop; the web page's mirror otherwise.
#include "platform/services/save_sync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/log.h"

namespace openhouse {

namespace {
std::string g_mirrorProblem;
}  // namespace

void SaveFolderChanged() {
#ifdef __EMSCRIPTEN__
    // The page's script owns the mount (web/shell/pre.js); it coalesces overlapping writes.
    EM_ASM({
        if (Module["openHouseSaveChanged"]) Module["openHouseSaveChanged"]();
    });
#endif
}

void SaveMirrorFailed(const std::string& why) {
    // Said once, as a full disk is: the page retries, and a retry that fails says nothing new.
    if (g_mirrorProblem.empty())
        Log::Error("Could not save progress in the browser's storage: " + why +
                   "; playing on, but progress is not being saved");
    g_mirrorProblem = why.empty() ? "the browser refused it" : why;
}

void SaveMirrorWritten() {
    if (g_mirrorProblem.empty()) return;
    Log::Info("Progress is saved again in the browser's storage");
    g_mirrorProblem.clear();
}

const std::string& SaveMirrorProblem() {
    return g_mirrorProblem;
}

}  // namespace openhouse

#ifdef __EMSCRIPTEN__
// The page's report after each write to IndexedDB: an empty `why` for one that got through.
extern "C" EMSCRIPTEN_KEEPALIVE void openhouse_save_mirror(const char* why) {
    if (why && *why)
        openhouse::SaveMirrorFailed(why);
    else
        openhouse::SaveMirrorWritten();
}
#endif
