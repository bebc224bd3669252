// The scene loader's object files: scenes and prefabs compiled in two passes (shapes, then fields).
#include "platform/scene/scene_loader_parts.h"

#include <algorithm>
#include <set>

namespace openhouse::loader {

// ---------------------------------------------------------------------------------------------
// 5. Object files: scenes and prefabs

const std::vector<std::string> kObjectKeys = {"id",       "name",     "active", "parent",
                                              "position", "rotation", "scale",  "components"};
// An instance takes "prefab" and "overrides" where a plain object takes "components"; the other
// keys are shared.
const std::vector<std::string> kInstanceKeys = {
    "id", "prefab", "name", "active", "parent", "position", "rotation", "scale", "overrides"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};

namespace {

// Deeper hierarchies are a data fault: the engine walks parent chains for every object it wakes.
constexpr int kMaxHierarchyDepth = 100;

// Serves one file. hasParent_, pending_ and doc.objects grow together in pass one, so one index
// addresses the same object in all three during pass two.
class FileCompiler {
public:
    FileCompiler(Report& report, const AssetSource& assets, const PrefabSource& prefabs,
                 bool isPrefab)
        : report_(report), assets_(assets), prefabs_(prefabs), isPrefab_(isPrefab) {}

    // A missing or misplaced "objects" array ends the work at once; other faults only clear ok_,
    // so a single run reports as many as it can. On false the doc may be partly filled and must be
    // thrown away, as ResolvePrefab does.
    bool Compile(const Json& root, FileDoc& doc) {
        if (!root.is_object() || !root.contains("objects")) {
            report_.At("", "expected an object with an \"objects\" array, found " +
                               (root.is_object() ? std::string("no \"objects\"") : Found(root)));
            return false;
        }
        ok_ = CheckKeys(root, {"objects"}, "", "a scene or prefab file", report_);
        const Json& objects = root["objects"];
        if (!objects.is_array()) {
            report_.At("/objects", "expected an array of objects, found " + Found(objects));
            return false;
        }
        // Every id up front, to tell a parent listed too late from one that doesn't exist.
        for (const Json& o : objects)
            if (o.is_object() && o.contains("id") && o["id"].is_string())
                allIds_.insert(o["id"].get<std::string>());

        for (size_t i = 0; i < objects.size(); ++i)
            CompileShape(objects[i], Child("/objects", i), doc);
        if (isPrefab_) CheckSingleRoot(doc);
        // Counts doc.objects, not the JSON array: an entry that is not an object is reported in
        // pass one and adds nothing, so the two lengths can differ.
        for (size_t i = 0; i < doc.objects.size(); ++i) CompileFieldsOf(doc, i);
        return ok_;
    }

private:
    // What pass two needs from the JSON of one object. The pointers lead into the root document,
    // which must live until Compile returns.
    struct Pending {
        const Json* json;
        std::string path;
        // Null where a component has no "fields". Entry c belongs to component c of the compiled
        // object.
        std::vector<const Json*> fields;  // per compiled component
        std::vector<std::string> fieldPaths;
    };

    // For faults found directly here. Helpers such as CheckKeys and CompileFields write their own
    // messages, so after those only ok_ is cleared.
    void Fail(const std::string& path, const std::string& what) {
        report_.At(path, what);
        ok_ = false;
    }

    bool ReadVec3(const Json& j, const std::string& key, const std::string& path,
                  std::optional<Vec3>& out) {
        // An absent key counts as success and leaves out empty, so true alone does not mean that a
        // value was read. The rotation caller therefore tests the optional as well.
        if (!j.contains(key)) return true;
        float v[3] = {0, 0, 0};
        ValueContext cx{report_, assets_, nullptr, ""};
        std::string what = key == "rotation" ? "Euler angles [x, y, z] in degrees" : "[x, y, z]";
        if (!ReadNumbers(j[key], 3, what, Child(path, key), cx, v)) {
            ok_ = false;
            return false;
        }
        out = Vec3{v[0], v[1], v[2]};
        return true;
    }

    // Pass one: ids, parents, names, transforms, component types and prefab instances, so that
    // every address and the components on it are known before any reference is checked.
    void CompileShape(const Json& j, const std::string& path, FileDoc& doc) {
        if (!j.is_object()) {
            Fail(path, "expected an object, found " + Found(j));
            return;
        }
        // The presence of the key decides, even if its value has the wrong type, so the key
        // messages below match what was meant.
        const bool instance = j.contains("prefab");
        // A loop of its own in place of CheckKeys, because "components" on an instance and
        // "overrides" on a plain object get an explanation where CheckKeys would only call them
        // unknown.
        for (auto& [key, value] : j.items()) {
            const auto& allowed = instance ? kInstanceKeys : kObjectKeys;
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            if (instance && key == "components")
                Fail(Child(path, key),
                     "a prefab instance can't add components; add them in the "
                     "prefab, or on a child object");
            else if (key == "overrides")
                Fail(Child(path, key),
                     "\"overrides\" belongs to a prefab instance (an object "
                     "with \"prefab\")");
            else
                Fail(Child(path, key), "unknown key " + Quote(key) + " of an object; expected " +
                                           JoinList(allowed) + Suggest(key, allowed));
        }

        DocObject o;
        // An object with a bad id is still compiled so that its other faults are found, but it
        // gets no shape or depth entry. A duplicate therefore never replaces the first object's
        // shape.
        bool idOk = false;
        if (!j.contains("id")) {
            Fail(path, "missing \"id\"; every object needs an id unique in this file");
        } else if (!j["id"].is_string() || j["id"].get<std::string>().empty()) {
            Fail(Child(path, "id"), "expected a non-empty string, found " + Found(j["id"]));
        } else {
            o.id = j["id"].get<std::string>();
            // If a plain object could be called "desk/lamp", it would clash with the object "lamp"
            // inside an instance called "desk".
            if (o.id.find('/') != std::string::npos)
                Fail(Child(path, "id"),
                     "an id can't contain \"/\"; it separates a prefab "
                     "instance's id from the ids inside it");
            else if (doc.shape.count(o.id))
                Fail(Child(path, "id"),
                     "duplicate id " + Quote(o.id) + "; ids must be unique in this file");
            else
                idOk = true;
        }

        int depth = 0;
        if (j.contains("parent")) {
            const Json& p = j["parent"];
            std::string ppath = Child(path, "parent");
            if (!p.is_string()) {
                Fail(ppath, "expected the id of an object listed earlier, found " + Found(p));
            } else {
                o.parent = p.get<std::string>();
                // The shape holds only what was listed earlier, which enforces parents before
                // children. It also holds the addresses inside instances, so "desk/lamp" can be a
                // parent once "desk" has been listed.
                auto it = doc.shape.find(o.parent);
                if (it != doc.shape.end()) {
                    // The parent's own fault has been reported already, so the child adds no
                    // message.
                    if (it->second.broken) ok_ = false;
                    auto d = depth_.find(o.parent);
                    // A root has depth 0 and its child 1. Depth 100 passes, 101 gives the message,
                    // and 102 or more only clears ok_.
                    depth = d == depth_.end() ? 1 : d->second + 1;
                    // Reported once, at the first object past the limit, not for its children.
                    if (depth == kMaxHierarchyDepth + 1)
                        Fail(ppath, "object nested " + std::to_string(depth) +
                                        " levels deep; a hierarchy may be at most " +
                                        std::to_string(kMaxHierarchyDepth) + " levels deep");
                    else if (depth > kMaxHierarchyDepth)
                        ok_ = false;
                } else if (o.parent == o.id) {
                    // This must be tested before allIds_, which contains the object's own id too
                    // and would claim that the parent is listed later.
                    Fail(ppath, "an object can't be its own parent");
                } else if (allIds_.count(o.parent)) {
                    Fail(ppath, "parent " + Quote(o.parent) +
                                    " is listed after this object; list a parent before its "
                                    "children");
                } else {
                    Fail(ppath, "no object " + Quote(o.parent) + " in this file" +
                                    Suggest(o.parent, Keys(doc.shape)));
                }
            }
        }
        // Goes by the key, not by whether the parent was found. An object with a wrong parent is
        // thus not counted as a second root, which would add a misleading message in
        // CheckSingleRoot.
        hasParent_.push_back(j.contains("parent"));
        // Stored even past the limit, so that the children go on counting from there and stay
        // quiet.
        if (idOk) depth_[o.id] = depth;

        if (j.contains("name")) {
            if (j["name"].is_string())
                o.name = j["name"].get<std::string>();
            else
                Fail(Child(path, "name"), "expected a string, found " + Found(j["name"]));
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean())
                o.active = j["active"].get<bool>();
            else
                Fail(Child(path, "active"), "expected true or false, found " + Found(j["active"]));
        }
        ReadVec3(j, "position", path, o.position);
        // The file gives angles in degrees, while the doc stores a quaternion, so the conversion
        // happens here once and not at each build.
        std::optional<Vec3> euler;
        if (ReadVec3(j, "rotation", path, euler) && euler)
            o.rotation = Quat::Euler(euler->x, euler->y, euler->z);
        ReadVec3(j, "scale", path, o.scale);

        Pending pending{&j, path, {}, {}};
        ShapeEntry entry;
        if (instance) {
            const Json& p = j["prefab"];
            if (!p.is_string()) {
                Fail(Child(path, "prefab"), "expected a prefab id, found " + Found(p));
            } else {
                // With StartupLoader as the source, this call may compile the other prefab now,
                // before the current file continues.
                o.prefab = prefabs_(p.get<std::string>(), Child(path, "prefab"), report_);
                if (!o.prefab) ok_ = false;
            }
            if (o.prefab) {
                const FileDoc& inner = *o.prefab->doc;
                // The instance's own id stands for the root of its prefab, so it offers the root's
                // components.
                entry = inner.shape.at(inner.rootAddress);
                // Inner addresses get the instance id in front. Those of nested instances are
                // already joined: "b/c" inside the prefab becomes "a/b/c" for instance "a". The
                // root is reachable both as "a" and through its inner id.
                if (idOk)
                    for (auto& [address, e] : inner.shape) doc.shape[o.id + "/" + address] = e;
            } else {
                // The components are unknown without the prefab; marking the entry keeps
                // references to it from causing follow-up messages.
                entry.broken = true;
            }
        } else if (j.contains("components")) {
            const Json& list = j["components"];
            std::string lpath = Child(path, "components");
            if (!list.is_array()) {
                Fail(lpath, "expected an array of components, found " + Found(list));
                entry.broken = true;
            }
            // The array test in the condition skips the loop for a value that was reported just
            // above.
            for (size_t c = 0; list.is_array() && c < list.size(); ++c) {
                const Json& cj = list[c];
                std::string cpath = Child(lpath, c);
                DocComponent comp;
                // A component with a faulty head is left out of all the lists, so their indices
                // stay in step. The object is marked broken because its component list is now
                // incomplete.
                if (!CompileComponentHead(cj, cpath, comp)) {
                    ok_ = false;
                    entry.broken = true;
                    continue;
                }
                // The position in this list is the component index that DocOverride and RefValue
                // store, so the order must be the same as in o.components.
                entry.components.push_back(comp.type);
                o.components.push_back(std::move(comp));
                pending.fields.push_back(cj.contains("fields") ? &cj["fields"] : nullptr);
                pending.fieldPaths.push_back(Child(cpath, "fields"));
            }
        }
        // Entered only at the end, after the parent check, so an object cannot find itself as its
        // parent.
        if (idOk) doc.shape[o.id] = entry;
        doc.objects.push_back(std::move(o));
        pending_.push_back(std::move(pending));
    }

    // Reports directly and leaves ok_ to the caller. Unknown keys don't stop it, so a wrong type
    // name or "enabled" value is reported in the same run.
    bool CompileComponentHead(const Json& j, const std::string& path, DocComponent& out) {
        if (!j.is_object()) {
            report_.At(path, "expected a component { \"type\": name, \"fields\": {...} }, found " +
                                 Found(j));
            return false;
        }
        bool ok = CheckKeys(j, kComponentKeys, path, "a component", report_);
        if (!j.contains("type") || !j["type"].is_string()) {
            // A missing "type" is reported at the component, a wrong one at the key itself.
            report_.At(j.contains("type") ? Child(path, "type") : path,
                       "expected \"type\": a component type name");
            return false;
        }
        out.type = FindCreatableType(j["type"].get<std::string>(), TypeCategory::Component,
                                     Child(path, "type"), report_);
        if (j.contains("enabled")) {
            if (j["enabled"].is_boolean()) {
                out.enabled = j["enabled"].get<bool>();
            } else {
                report_.At(Child(path, "enabled"),
                           "expected true or false, found " + Found(j["enabled"]));
                ok = false;
            }
        }
        return out.type && ok;
    }

    void CheckSingleRoot(FileDoc& doc) {
        std::vector<std::string> roots;
        for (size_t i = 0; i < doc.objects.size(); ++i)
            if (!hasParent_[i]) roots.push_back(doc.objects[i].id);
        if (roots.size() == 1) {
            doc.rootAddress = roots.front();
            // CompileShape looks up the root address with at(), which throws if it is absent. A
            // root whose id was refused has no shape entry, so the prefab must fail here.
            if (!doc.shape.count(doc.rootAddress)) ok_ = false;
            return;
        }
        Fail("/objects", "a prefab needs exactly one root object (one without \"parent\"); found " +
                             (roots.empty() ? std::string("none")
                                            : std::to_string(roots.size()) + ": " +
                                                  JoinList(roots, roots.size())));
    }

    // Pass two: field values and overrides, now that every address is known.
    void CompileFieldsOf(FileDoc& doc, size_t index) {
        DocObject& o = doc.objects[index];
        const Pending& p = pending_[index];
        // References are checked against the shape of the whole file, so an object may refer to
        // one listed after it.
        ValueContext cx{report_, assets_, &doc.shape, isPrefab_ ? "prefab" : "scene"};
        for (size_t c = 0; c < o.components.size(); ++c) {
            DocComponent& comp = o.components[c];
            if (!CompileFields(*comp.type, p.fields[c], p.fieldPaths[c], cx, comp.fields, true))
                ok_ = false;
        }
        // An instance has no components of its own, so the loop above did nothing for it. If its
        // prefab failed to load there is nothing to check the overrides against.
        if (!o.prefab || !p.json->contains("overrides")) return;
        const Json& overrides = (*p.json)["overrides"];
        std::string opath = Child(p.path, "overrides");
        if (!overrides.is_object()) {
            Fail(opath, "expected an object keyed by the ids inside the prefab, found " +
                            Found(overrides));
            return;
        }
        const FileDoc& inner = *o.prefab->doc;
        for (auto& [address, byType] : overrides.items()) {
            std::string ipath = Child(opath, address);
            // Keys are addresses as the prefab itself knows them: "lamp", not "desk/lamp", and
            // "b/c" for an object in a nested instance.
            auto it = inner.shape.find(address);
            if (it == inner.shape.end()) {
                Fail(ipath, "no object " + Quote(address) + " in prefab " +
                                Quote(o.prefab->assetId) + Suggest(address, Keys(inner.shape)));
                continue;
            }
            if (!byType.is_object()) {
                Fail(ipath, "expected an object keyed by component type, found " + Found(byType));
                continue;
            }
            const auto& components = it->second.components;
            for (auto& [typeName, fields] : byType.items()) {
                std::string tpath = Child(ipath, typeName);
                // Find is used here and not FindCreatableType, because nothing is created: an
                // abstract base type is a valid way to name a component that derives from it.
                const TypeInfo* t = TypeRegistry::Find(typeName);
                if (!t || t->category != TypeCategory::Component) {
                    Fail(tpath, "unknown component type " + Quote(typeName) +
                                    Suggest(typeName, ConcreteNames(TypeCategory::Component)));
                    continue;
                }
                // The list size stands for "not found". The first component that is of the named
                // type or derives from it wins: with components A, B and C, where B and C derive
                // from Base, the key "Base" selects index 1.
                size_t found = components.size();
                for (size_t c = 0; c < components.size() && found == components.size(); ++c)
                    if (components[c]->IsA(*t)) found = c;
                if (found == components.size()) {
                    std::vector<std::string> has;
                    for (const TypeInfo* h : components) has.push_back(h->name);
                    Fail(tpath, "object " + Quote(address) + " of prefab " +
                                    Quote(o.prefab->assetId) + " has no " + typeName +
                                    " component (it has " +
                                    (has.empty() ? "none" : JoinList(has, has.size())) + ")");
                    continue;
                }
                DocOverride ov;
                ov.inner = address;
                ov.component = found;
                // Compiled against the component's actual type, not the type named in the key, so
                // a base type name still gives access to the fields of the derived type. Overrides
                // with a fault are not stored.
                if (CompileFields(*components[found], &fields, tpath, cx, ov.fields, false))
                    o.overrides.push_back(std::move(ov));
                else
                    ok_ = false;
            }
        }
    }

    // The report and both sources are borrowed and must outlive the compiler.
    Report& report_;
    const AssetSource& assets_;
    const PrefabSource& prefabs_;
    bool isPrefab_;
    bool ok_ = true;
    // Raw ids from the JSON, collected before pass one. They serve only to choose the message for
    // a parent not found in the shape.
    std::set<std::string> allIds_;
    std::vector<bool> hasParent_;
    std::map<std::string, int> depth_;  // objects of this file: parents above each
    std::vector<Pending> pending_;
};

}  // namespace

bool CompileObjectFile(const Json& root, Report& report, const AssetSource& assets,
                       const PrefabSource& prefabs, bool isPrefab, FileDoc& doc) {
    // Each file gets a fresh compiler. A prefab compiled in the middle of another file therefore
    // has its own ids, depths and pending list.
    FileCompiler compiler(report, assets, prefabs, isPrefab);
    return compiler.Compile(root, doc);
}

}  // namespace openhouse::loader
