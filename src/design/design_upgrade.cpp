// The upgrade catalogue's two asset types.
#include "design/design_upgrade.h"

#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(DesignUpgrade, Asset) {
    r.Field("model", &DesignUpgrade::model);
    r.Field("cost", &DesignUpgrade::cost);
}

OPENHOUSE_REGISTER(UpgradePool, Asset) {}

}  // namespace openhouse
