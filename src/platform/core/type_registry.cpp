// The registry's table and the name lookups.
#include "platform/core/type_registry.h"

#include <algorithm>

namespace openhouse {

// Answers questions about registered types by linear search, from names to enum values, fields,
// operations and types. Field and operation lookups climb from a type through Base(), so a derived
// declaration hides a base one of the same name. ForEachField runs the other way, from the root
// down, and visits both.
const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "a boolean";
        case FieldKind::Int:
            return "a 32-bit integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec2:
            return "an array of 2 numbers";
        case FieldKind::Vec3:
            return "an array of 3 numbers";
        case FieldKind::Rotation:
            return "an array of 3 Euler angles in degrees";
        case FieldKind::Color:
            return "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])";
        case FieldKind::Enum:
            return "an enum value name";
        case FieldKind::ObjectRef:
            return "an object reference ({\"object\": id} or null)";
        case FieldKind::ComponentRef:
            return "a component reference ({\"object\": id} or null)";
        case FieldKind::AssetRef:
            return "an asset reference ({\"asset\": id} or null)";
        case FieldKind::Record:
            return "an object of fields";
        case FieldKind::List:
            return "an array";
    }
    return "a value";
}

// When two names share a value, the earlier entry is returned. The pointer is into this EnumInfo's
// own string.
const char* EnumInfo::NameOf(int32_t v) const {
    for (auto& [n, val] : values)
        if (val == v) return n.c_str();
    return nullptr;
}

// An unknown name leaves `out` as it was.
bool EnumInfo::ValueOf(std::string_view n, int32_t& out) const {
    for (auto& [name, val] : values) {
        if (name == n) {
            out = val;
            return true;
        }
    }
    return false;
}

// Types are compared by address, not by name, and a type counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (auto& o : t->operations)
            if (o.name == op) return &o;
    return nullptr;
}

// Recursing before the own fields puts the root first: for C on B on A, the order is A's fields,
// B's, then C's.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& f) const {
    if (const TypeInfo* b = Base()) b->ForEachField(f);
    for (auto& fi : fields) f(fi);
}

namespace {
// A function-local static, built on first use, because static initialisers in other .cpp files
// register types in no fixed order.
std::vector<const TypeInfo*>& Table() {
    static std::vector<const TypeInfo*> table;
    return table;
}
}  // namespace

// Types are tried in the order they were registered, so the first of two with one name is found.
const TypeInfo* TypeRegistry::Find(std::string_view name) {
    for (const TypeInfo* t : Table())
        if (t->name == name) return t;
    return nullptr;
}

const std::vector<const TypeInfo*>& TypeRegistry::All() {
    return Table();
}

void TypeRegistry::Add(const TypeInfo* type) {
    // Bases first: a base registered later, from inside a walk over the table (IsA asks for
    // it), would grow the table under that walk, or from the scene reader's thread.
    type->Base();
    auto& t = Table();
    // Adding the same TypeInfo again changes nothing; the test is on the pointer, not the name.
    if (std::find(t.begin(), t.end(), type) == t.end()) t.push_back(type);
}

}  // namespace openhouse
