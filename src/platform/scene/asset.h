// The asset database and prefabs: data assets (platform/core/asset.h: customer profiles, house
// profiles, materials, prefabs, animator controllers), found by id, that live as long as the
// engine.
//
//   const CustomerProfile* p = Assets::Find<CustomerProfile>("assets/customers/young_couple");
//   Handle<Prefab> model = ...;  world.Instantiate(*model.Get(), parent);
//
// The asset database owns every asset; ids are the file path below data/ (without ".json"),
// plus "#name" when a file holds several. Assets are loaded and validated once at
// start-up, before any scene, and never change afterwards unless game code writes them.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/object.h"

namespace openhouse {

class Service;

// An object template: the authored object tree of data/prefabs/<id>.json, kept in the
// loader's parsed form and built afresh by every instantiation.
class Prefab final : public Asset {
    OPENHOUSE_TYPE(Prefab)
public:
    Prefab();
    ~Prefab() override;
    struct Doc;  // the loader's parsed tree; opaque to the game
    std::unique_ptr<Doc> doc;
    std::string file;  // where it was read from, for error messages
};

class Assets {
public:
    static Object* FindAny(std::string_view id);
    template <class T>
    static T* Find(std::string_view id) {
        Object* o = FindAny(id);
        return (o && o->IsA(T::StaticType())) ? static_cast<T*>(o) : nullptr;
    }
    // Every asset of a type (or derived), in id order.
    static std::vector<Object*> AllOfType(const TypeInfo& type);
    // Takes ownership; replaces nothing (a duplicate id is refused and returns false).
    static bool Add(std::string id, std::unique_ptr<Object> asset);
    // Rises with every asset added: what was made from the database (a compiled scene refers to
    // its assets and prefabs) is good while it stays the same.
    static uint64_t Generation();

    // The engine's: an empty database, made before the scenes whose objects point into it and
    // ended after them.
    static std::unique_ptr<Service> MakeService();
    // The loader's: the asset and prefab files read into this database so far, so that files
    // arriving later are read without reading the first ones twice.
    static std::set<std::string>& FilesRead();
};

}  // namespace openhouse
