// The out-of-line steps of type registration (type_builder.h).
#include "platform/core/type_builder.h"

namespace openhouse::detail {

// Fills in type descriptions for the registration templates: NewType makes the TypeInfo, then
// AddField and AddOperation append to it in call order. The describe callback sets a field's kind
// and type-specific accessors. For a list it comes back through DescribeElement, so a vector of
// vectors nests one FieldInfo per level.
std::shared_ptr<const FieldInfo> DescribeElement(DescribeFn describe) {
    auto element = std::make_shared<FieldInfo>();
    describe(*element);
    return element;
}

void AddField(TypeInfo& info, const char* name, DescribeFn describe,
              const InlineFn<void*(void* owner)>& address) {
    // This reference stays good while describe runs, because a list's element gets its own
    // allocation and does not grow info.fields.
    FieldInfo& f = info.fields.emplace_back();
    f.name = name;
    describe(f);
    f.address = address;
}

void AddOperation(TypeInfo& info, const char* name, FieldKind argKind, bool takesArg,
                  const InlineFn<void(Object& self, const OpArg& arg)>& call) {
    OperationInfo& op = info.operations.emplace_back();
    op.name = name;
    op.argKind = argKind;
    op.takesArg = takesArg;
    op.call = call;
}

TypeInfo& NewType(const char* name, TypeInfoFn base, TypeCategory category, TypeFlags flags,
                  const InlineFn<std::unique_ptr<Object>()>& factory) {
    auto* info = new TypeInfo();  // registered types live for the process
    info->name = name;
    info->baseFn = base;
    info->category = category;
    info->abstract = flags.abstract;
    info->hasStart = flags.hasStart;
    info->hasUpdate = flags.hasUpdate;
    info->hasFixedUpdate = flags.hasFixedUpdate;
    info->factory = factory;
    return *info;
}

}  // namespace openhouse::detail
