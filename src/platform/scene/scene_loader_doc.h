// The scene loader's compiled form of a scene or prefab file: every value already checked and
// converted, every reference already resolved to an address inside the file, so that building
// from it cannot fail. Private to src/platform: the game only sees Prefab::Doc as opaque.
//
// Addresses name the objects a file builds: an object's own id, and "<instance>/<inner>" for
// the objects of a prefab instance (nested instances give "a/b/c").
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"

namespace openhouse {
namespace loader {

struct RefValue {
    enum class Kind { None, Object, Component, Asset };
    Kind kind = Kind::None;
    std::string address;   // Object, Component
    size_t component = 0;  // Component: index in the target's component list
    Object* asset = nullptr;
};

struct FieldValue;

struct Value {
    FieldKind kind = FieldKind::Int;
    bool b = false;
    int32_t i = 0;  // Int and Enum
    float f = 0;
    std::string s;
    Vec3 v;  // Vec2 uses x and y
    Quat q;
    Color c;
    RefValue ref;
    std::vector<Value> items;        // List
    std::vector<FieldValue> fields;  // Record
};

struct FieldValue {
    const FieldInfo* field = nullptr;
    Value value;
};

struct DocComponent {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;
};

// Field values a scene sets on one component inside a prefab instance.
struct DocOverride {
    std::string inner;  // address inside the instance
    size_t component = 0;
    std::vector<FieldValue> fields;
};

struct DocObject {
    std::string id;
    std::string parent;  // address in the same file; empty: under the build's parent
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
    std::vector<DocComponent> components;  // plain objects
    const Prefab* prefab = nullptr;        // instances
    std::vector<DocOverride> overrides;
};

// What a built file offers to references: the component types of each address.
struct ShapeEntry {
    std::vector<const TypeInfo*> components;
    bool broken = false;  // reported already; references to it stay quiet
};

struct FileDoc {
    std::vector<DocObject> objects;
    std::map<std::string, ShapeEntry> shape;
    std::string rootAddress;  // prefabs: the single root
};

}  // namespace loader

struct Prefab::Doc : loader::FileDoc {};

}  // namespace openhouse
