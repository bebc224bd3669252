// The icons the game can draw: one table of named Font Awesome 4.7 code points
// (src/platform/ui/icons.json), shared by the code, the data files and the web build's font.
//
//   image->icon = Icon::FrownO;                  // code: an Icon value, never a bare number
//   "fields": { "icon": "frown-o" }              // data: the icon's name from the table
//   uint32_t cp = IconCodepoint(image->icon);    // what the renderer looks up in the font
//
// The build writes the table into the Icon enum, so code can only name icons that are in it;
// the loader takes only the table's names (or their code points) for Icon fields, so data can
// only use them too; tools/web_fonts.py packs exactly the table into the web build's icon font.
// An icon that is not in the table is added there first. Not here: drawing (platform/render).
#pragma once

#include <cstdint>

#include "platform/core/type_registry.h"
#include "platform/ui/icon_table.h"

namespace openhouse {

OPENHOUSE_DECLARE_ENUM(Icon)

// The font's code point; 0 for Icon::None.
constexpr uint32_t IconCodepoint(Icon icon) {
    return static_cast<uint32_t>(icon);
}

}  // namespace openhouse
