// The data folder as the page fills it (src/platform/web/page/pre.js): the level's files come
// in a download of their own beside the wasm, are checked the first time the game asks after
// they have arrived and written into /data a share each time it asks after; the folder reads
// as complete only once every file is there.
#include <emscripten.h>

#include <string>

#include "platform/services/data_folder.h"

namespace openhouse {
namespace {

class PageDataSource final : public DataFolder::Source {
public:
    DataFolder::State Poll() override {
        // 0 still arriving, 1 every file written, 2 failed (the page says why).
        const int state =
            EM_ASM_INT({ return Module.openHouseLateData ? Module.openHouseLateData() : 1; });
        return state == 1   ? DataFolder::State::Complete
               : state == 2 ? DataFolder::State::Failed
                            : DataFolder::State::Arriving;
    }
    float Progress() override {
        return static_cast<float>(EM_ASM_DOUBLE(
            { return Module.openHouseLateProgress ? Module.openHouseLateProgress() : 1; }));
    }
    float ShownBeforeStart() override {
        return static_cast<float>(
            EM_ASM_DOUBLE({ return Module.openHouseBarShare ? Module.openHouseBarShare() : 0; }));
    }
    void Fail(const std::string& why) override {
        EM_ASM(
            {
                if (Module.openHouseLateFailed) Module.openHouseLateFailed(UTF8ToString($0));
            },
            why.c_str());
    }
};

PageDataSource g_page;
// Attached before main() runs, so the engine's boot already asks the page.
const bool kAttached = (DataFolder::SetSource(&g_page), true);

}  // namespace
}  // namespace openhouse
