// The icon table as an authored enum: names from the table, code points accepted as well
// (data written before the icons had names).
#include "platform/ui/icon.h"

namespace openhouse {

template <>
const EnumInfo& EnumInfoOf<Icon>() {
    static const EnumInfo info = [] {
        EnumInfo e;
        e.name = "Icon";
        e.numbers = true;
        for (const IconName& n : kIconNames)
            e.values.emplace_back(n.name, static_cast<int32_t>(n.icon));
        return e;
    }();
    return info;
}

}  // namespace openhouse
