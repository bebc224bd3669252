// The base of data assets: authored records found by id (customer profiles, house profiles,
// materials, prefabs, animator controllers). The type registry tells assets from components
// and records by this base; the asset database that owns them and finds them by id is one
// room up, in platform/scene/asset.h.
//
//   class HouseProfile final : public Asset { OPENHOUSE_TYPE(HouseProfile) ... };
//   OPENHOUSE_REGISTER(HouseProfile, Asset) { r.Field("Price", &HouseProfile::Price); }
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"

namespace openhouse {

// A fault in an asset's own values that field kinds cannot catch (an index out of range).
struct AssetFault {
    std::string path;  // JSON pointer below the asset's "fields" ("/triangles/4"), "" for all
    std::string what;  // worded as the loader's faults are: "expected ..."
};

class Asset : public Object {
public:
    static const TypeInfo& StaticType();
    std::string assetId;
    // After every field has been set and every reference resolved.
    virtual void OnAfterLoad() {}
    // At load, once the asset's fields are set: each fault is reported with the file and the
    // path, and the game does not start.
    virtual void CheckLoaded(std::vector<AssetFault>& /*faults*/) const {}
};

}  // namespace openhouse
