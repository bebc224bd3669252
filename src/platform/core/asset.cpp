// The registration of the asset base type.
#include "platform/core/asset.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Asset is abstract (it leaves Type() to its subclasses), so it gets no factory.
const TypeInfo& Asset::StaticType() {
    static const TypeInfo& t = TypeBuilder<Asset>::Build("Asset", nullptr, TypeCategory::Asset,
                                                         [](TypeBuilder<Asset>&) {});
    return t;
}

}  // namespace openhouse
