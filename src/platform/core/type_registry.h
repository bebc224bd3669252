// The table of every component, asset and record type: name, base, factory, authored fields
// and named operations. The scene loader, the developer overlay and the player bot read it.
//
//   const TypeInfo* t = TypeRegistry::Find("TransitionScreen");
//   if (t && t->IsA(UICanvasElement::StaticType())) ...
//   if (auto* op = t->FindOperation("FadeOut")) op->call(component, {});
//
// Types add themselves with OPENHOUSE_REGISTER (type_builder.h) from static initialisers; the
// table only grows and lives for the process. Lookups by name are exact and case-sensitive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/inline_fn.h"

namespace openhouse {

class Object;
struct TypeInfo;
using TypeInfoFn = const TypeInfo& (*)();

enum class FieldKind : int32_t {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Rotation,
    Color,
    Enum,
    ObjectRef,     // Handle<GameObject>
    ComponentRef,  // Handle<T>, T a component type
    AssetRef,      // Handle<T>, T a data asset type (prefabs and animator controllers too)
    Record,        // a plain struct with its own fields, stored by value
    List,          // std::vector of any of the above
};

const char* FieldKindName(FieldKind k);

// What a String field holds, for the checks the loader makes on it.
enum class TextRole : int32_t {
    Text,     // anything, up to kMaxTextBytes
    Sound,    // a sound id: data/sounds/<id>.ogg or .wav
    Picture,  // a picture's path below the data folder, or empty for none
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> values;
    // Data may also give a value as its number (icons: their code points), which must still
    // be one of `values`.
    bool numbers = false;
    const char* NameOf(int32_t v) const;  // null when v has no name
    bool ValueOf(std::string_view name, int32_t& out) const;
};

// How one authored field is found and written. `address` maps an owner to the field's
// storage: the owner is an Object* (as void*) for objects, the struct itself for records.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    TypeInfoFn refType = nullptr;  // ComponentRef, AssetRef: the required type; Record: its type
    const EnumInfo* enumInfo = nullptr;
    std::shared_ptr<const FieldInfo> element;  // List: the element, addressed by listAt
    InlineFn<void*(void* owner)> address;
    // Reference fields: read and write the handle at a field's storage.
    InlineFn<void(void* storage, Object* target)> setRef;
    InlineFn<Object*(const void* storage)> getRef;
    // List fields: the vector at a field's storage.
    InlineFn<size_t(const void* storage)> listSize;
    InlineFn<void(void* storage, size_t n)> listResize;
    InlineFn<void*(void* storage, size_t i)> listAt;
    // Authored-data invariants, checked when the data is loaded.
    size_t minDistinct = 0;  // a list of references that must name this many different targets
    bool required = false;   // a reference that must be set
    size_t minCount = 0;     // a list that must hold at least this many entries
    // A reference required only while the enum field of this name, in the same record, holds
    // one value; empty for none.
    std::string requiredWhile;
    int32_t requiredWhileValue = 0;
    bool requiredWhileByDefault = false;  // the record's own default holds that value
    // Int and Float fields: the values the game can work with, bounds included unless
    // `aboveMin` (a speed must be more than 0).
    bool ranged = false;
    bool aboveMin = false;
    double min = 0;
    double max = 0;
    TextRole role = TextRole::Text;  // String fields
};

using OpArg = std::variant<std::monostate, bool, int32_t, float, std::string>;

struct OperationInfo {
    std::string name;
    // Kind of the single argument (Bool, Int, Float, String), or List for "no argument".
    FieldKind argKind = FieldKind::List;
    bool takesArg = false;
    bool soundArg = false;  // the argument is a sound id, checked where data names one
    InlineFn<void(Object& self, const OpArg& arg)> call;
};

enum class TypeCategory : int32_t { Component, Asset, Record, GameObject };

struct TypeInfo {
    std::string name;
    TypeInfoFn baseFn = nullptr;
    TypeCategory category = TypeCategory::Component;
    bool abstract = false;
    // Components only: which per-frame calls the class (or a base below Component) overrides,
    // so the engine calls only those that do something.
    bool hasStart = true, hasUpdate = true, hasFixedUpdate = true;
    InlineFn<std::unique_ptr<Object>()> factory;  // components and assets, unless abstract
    std::vector<FieldInfo> fields;                // declared by this type, in order
    std::vector<OperationInfo> operations;        // declared by this type
    // Sound ids the type's own code plays: data holding one of these components must hold
    // them too, checked when the data is loaded (declared by this type; see PlaysSound).
    std::vector<std::string> sounds;

    const TypeInfo* Base() const { return baseFn ? &baseFn() : nullptr; }
    bool IsA(const TypeInfo& other) const;
    // Searches this type, then its bases.
    const FieldInfo* FindField(std::string_view field) const;
    const OperationInfo* FindOperation(std::string_view op) const;
    // Every field, the root base's first.
    void ForEachField(const std::function<void(const FieldInfo&)>& f) const;
};

// Names of an authored enum's values; specialised with OPENHOUSE_DECLARE_ENUM and
// OPENHOUSE_REGISTER_ENUM (type_builder.h).
template <class E>
const EnumInfo& EnumInfoOf();

// A plain struct kept by value in authored lists; no base.
#define OPENHOUSE_RECORD(Class) \
public:                         \
    static const ::openhouse::TypeInfo& StaticType();

// Beside the enum's declaration, at namespace openhouse scope.
#define OPENHOUSE_DECLARE_ENUM(Enum) \
    template <>                      \
    const ::openhouse::EnumInfo& EnumInfoOf<Enum>();

class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static const std::vector<const TypeInfo*>& All();
    static void Add(const TypeInfo* type);  // called by registration
};

}  // namespace openhouse
