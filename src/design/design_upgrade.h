// Data assets of the upgrade catalogue: one purchasable model with its price, and the pool the
// design manager holds. Authored beside the options for tools and later catalogue screens;
// no operation of the level reads them.
//
//   { "type": "DesignUpgrade", "fields": { "model": { "asset": "prefabs/..." }, "cost": 9000 } }
//   { "type": "UpgradePool", "fields": {} }
#pragma once

#include <cstdint>

#include "platform/scene/asset.h"

namespace openhouse {

class DesignUpgrade final : public Asset {
    OPENHOUSE_TYPE(DesignUpgrade)
public:
    Handle<Prefab> model;  // the upgrade's model template
    int32_t cost = 0;      // whole dollars
};

class UpgradePool final : public Asset {
    OPENHOUSE_TYPE(UpgradePool)
};

}  // namespace openhouse
