// Save folder write-through: nothing to do on the desktop; the web page's mirror otherwise.
#include "platform/services/save_sync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/log.h"
#include "platform/core/service.h"

namespace openhouse {

namespace {
struct Mirror final : ServiceState<Mirror> {
    static constexpr const char* kName = "SaveMirror";
    std::string problem;
};
}  // namespace

std::unique_ptr<Service> MakeSaveMirrorService() {
    return std::make_unique<Mirror>();
}

void SaveFolderChanged() {
#ifdef __EMSCRIPTEN__
    // The page's script owns the mount (web/shell/pre.js); it coalesces overlapping writes.
    EM_ASM({
        if (Module["openHouseSaveChanged"]) Module["openHouseSaveChanged"]();
    });
#endif
}

void SaveMirrorFailed(const std::string& why) {
    std::string& problem = Mirror::Current().problem;
    // Said once, as a full disk is: the page retries, and a retry that fails says nothing new.
    if (problem.empty())
        Log::Error("Could not save progress in the browser's storage: " + why +
                   "; playing on, but progress is not being saved");
    problem = why.empty() ? "the browser refused it" : why;
}

void SaveMirrorWritten() {
    std::string& problem = Mirror::Current().problem;
    if (problem.empty()) return;
    Log::Info("Progress is saved again in the browser's storage");
    problem.clear();
}

const std::string& SaveMirrorProblem() {
    return Mirror::Current().problem;
}

}  // namespace openhouse

#ifdef __EMSCRIPTEN__
// The page's report after each write to IndexedDB: an empty `why` for one that got through.
extern "C" EMSCRIPTEN_KEEPALIVE void openhouse_save_mirror(const char* why) {
    if (!openhouse::Mirror::Find()) return;  // no game running to tell
    if (why && *why)
        openhouse::SaveMirrorFailed(why);
    else
        openhouse::SaveMirrorWritten();
}
#endif
