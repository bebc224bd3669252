// Reads authored JSON (data assets, prefabs, scenes) through the type registry.
//
// Sections:
//   1. Messages: where a fault is, what was expected, what was probably meant
//   2. Reading JSON files (line and column of malformed text, duplicate keys)
//   3. Values, one per field kind
//   4. The fields of a type, with the required ones
//   5. Object files: scenes and prefabs
//   6. Data assets and prefabs at start-up
//   7. Building objects from a compiled file
//   8. The public entry points
//
// Sections 1-2 are in scene_loader_messages.cpp, 3-4 in scene_loader_values.cpp, 5 in
// scene_loader_objects.cpp, 6 in scene_loader_assets.cpp; 7-8 here.
//
// Everything is checked and converted into the compiled form of scene_loader_doc.h first;
// building only walks that form and cannot fail, so a faulty file never leaves half a scene.
#include "platform/scene/scene_loader.h"

#include "platform/core/log.h"
#include "platform/core/service.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_loader_parts.h"

namespace openhouse {

namespace loader {

// ---------------------------------------------------------------------------------------------
// 7. Building objects from a compiled file

using AddressMap = std::map<std::string, GameObject*>;

void ApplyValue(const FieldInfo& f, const Value& v, void* storage, const AddressMap* objects) {
    switch (f.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(storage) = v.b;
            break;
        case FieldKind::Int:
            *static_cast<int32_t*>(storage) = v.i;
            break;
        case FieldKind::Float:
            *static_cast<float*>(storage) = v.f;
            break;
        case FieldKind::String:
            *static_cast<std::string*>(storage) = v.s;
            break;
        case FieldKind::Vec2:
            *static_cast<Vec2*>(storage) = Vec2{v.v.x, v.v.y};
            break;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(storage) = v.v;
            break;
        case FieldKind::Rotation:
            *static_cast<Quat*>(storage) = v.q;
            break;
        case FieldKind::Color:
            *static_cast<Color*>(storage) = v.c;
            break;
        case FieldKind::Enum:
            std::memcpy(storage, &v.i, sizeof(int32_t));
            break;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef: {
            Object* target = nullptr;
            if (v.ref.kind == RefValue::Kind::Asset) {
                target = v.ref.asset;
            } else if (v.ref.kind != RefValue::Kind::None && objects) {
                GameObject* go = objects->at(v.ref.address);
                target = v.ref.kind == RefValue::Kind::Object
                             ? static_cast<Object*>(go)
                             : static_cast<Object*>(go->components()[v.ref.component].get());
            }
            f.setRef(storage, target);
            break;
        }
        case FieldKind::Record:
            for (const FieldValue& fv : v.fields)
                ApplyValue(*fv.field, fv.value, fv.field->address(storage), objects);
            break;
        case FieldKind::List:
            f.listResize(storage, v.items.size());
            for (size_t i = 0; i < v.items.size(); ++i)
                ApplyValue(*f.element, v.items[i], f.listAt(storage, i), objects);
            break;
    }
}

// owner: an Object* as void* (components, assets), as the field addresses expect.
void ApplyFields(const std::vector<FieldValue>& values, void* owner, const AddressMap* objects) {
    for (const FieldValue& fv : values)
        ApplyValue(*fv.field, fv.value, fv.field->address(owner), objects);
}

void* OwnerOf(Component* c) {
    return static_cast<void*>(static_cast<Object*>(c));
}

// Creates every object of a compiled file under parent, then sets the fields (references may
// point forward), then the overrides of its instances (which win over the prefab's values).
// `local` receives the file's addresses; ids get idPrefix so they stay unique in a scene.
GameObject* BuildFile(const FileDoc& doc, GameObject* parent, const std::string& idPrefix,
                      Scene& scene, std::vector<GameObject*>& created, AddressMap& local) {
    std::vector<GameObject*> built;
    built.reserve(doc.objects.size());
    for (const DocObject& o : doc.objects) {
        GameObject* under = o.parent.empty() ? parent : local.at(o.parent);
        GameObject* go = nullptr;
        if (o.prefab) {
            AddressMap inner;
            go = BuildFile(*o.prefab->doc, under, idPrefix + o.id + "/", scene, created, inner);
            for (auto& [address, g] : inner) local[o.id + "/" + address] = g;
            if (o.name) go->name = *o.name;
            if (o.active) go->SetActiveSilently(*o.active);
        } else {
            go = scene.CreateObject(o.name.value_or(o.id), under, /*woken=*/false);
            go->SetActiveSilently(o.active.value_or(true));
            created.push_back(go);
            for (const DocComponent& dc : o.components) {
                std::unique_ptr<Object> made = dc.type->factory();
                std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
                // Before binding, so no lifecycle call can follow from it.
                if (!dc.enabled) c->SetEnabled(false);
                go->AttachComponent(std::move(c));
            }
        }
        go->id = idPrefix + o.id;
        Transform& t = go->transform();
        if (o.position) t.localPosition = *o.position;
        if (o.rotation) t.localRotation = *o.rotation;
        if (o.scale) t.localScale = *o.scale;
        local[o.id] = go;
        built.push_back(go);
    }
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const DocObject& o = doc.objects[i];
        for (size_t c = 0; c < o.components.size(); ++c)
            ApplyFields(o.components[c].fields, OwnerOf(built[i]->components()[c].get()), &local);
        for (const DocOverride& ov : o.overrides) {
            GameObject* target = local.at(o.id + "/" + ov.inner);
            ApplyFields(ov.fields, OwnerOf(target->components()[ov.component].get()), &local);
        }
    }
    auto root = local.find(doc.rootAddress);
    return root == local.end() ? nullptr : root->second;
}

fs::path SceneFile(const std::string& dataDir, const std::string& sceneName) {
    return fs::path(dataDir) / "scenes" / (sceneName + ".json");
}

bool CompileSceneJson(const std::string& dataDir, const Json& j, Report& report, FileDoc& doc) {
    AssetSource assets;
    assets.find = [](const std::string& id) { return Assets::FindAny(id); };
    assets.ids = LoadedAssetIds;
    assets.dataDir = dataDir;
    PrefabSource prefabs = [](const std::string& id, const std::string& path,
                              Report& at) -> const Prefab* {
        Object* o = Assets::FindAny(id);
        if (!o) {
            std::vector<std::string> ids;
            for (Object* p : Assets::AllOfType(Prefab::StaticType()))
                ids.push_back(static_cast<Prefab*>(p)->assetId);
            at.At(path, "no prefab " + Quote(id) + Suggest(id, ids));
            return nullptr;
        }
        if (!o->IsA(Prefab::StaticType())) {
            at.At(path, Quote(id) + " is " + Article(o->Type().name) + ", not a prefab");
            return nullptr;
        }
        const Prefab* p = static_cast<const Prefab*>(o);
        if (!p->doc) {
            at.At(path, "prefab " + Quote(id) + " did not load (see " + p->file + ")");
            return nullptr;
        }
        return p;
    };
    return CompileObjectFile(j, report, assets, prefabs, false, doc);
}

namespace {

// A scene compiled before, with the text and the asset database it was compiled from: every
// level reloads its scene, and one whose file and assets did not change is built from this
// without reading its JSON again. Main thread only (a worker's read compiles on its own).
struct KeptScene {
    std::string text;
    uint64_t assets = 0;  // Assets::Generation()
    FileDoc doc;
};

// The engine's: made after the asset database its scenes refer to, ended before it.
struct Compiled final : ServiceState<Compiled> {
    static constexpr const char* kName = "SceneLoader";
    std::map<std::string, KeptScene> kept;
    uint64_t compiledCount = 0;
};

std::map<std::string, KeptScene>& KeptScenes() {
    return Compiled::Current().kept;
}

}  // namespace

// The compiled scene, kept for the next time; null after reporting its faults.
const FileDoc* CompileScene(const std::string& dataDir, const std::string& sceneName,
                            std::vector<std::string>& errors) {
    const size_t before = errors.size();
    fs::path file = SceneFile(dataDir, sceneName);
    Report report(Label(dataDir, file), errors);
    auto& kept = KeptScenes();
    const std::string key = file.lexically_normal().string();
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        report.At("", "no such scene file");
        kept.erase(key);
        return nullptr;
    }
    std::string text;
    if (!ReadText(file, report, text)) {
        kept.erase(key);
        return nullptr;
    }
    if (auto it = kept.find(key);
        it != kept.end() && it->second.assets == Assets::Generation() && it->second.text == text)
        return &it->second.doc;
    kept.erase(key);
    ++Compiled::Current().compiledCount;
    KeptScene made;
    Json j;
    if (!ParseJson(text, report, j) || !CompileSceneJson(dataDir, j, report, made.doc) ||
        errors.size() != before)
        return nullptr;
    made.text = std::move(text);
    made.assets = Assets::Generation();
    return &kept.emplace(key, std::move(made)).first->second.doc;
}

void BuildCompiledScene(const FileDoc& doc, Scene& scene, std::vector<GameObject*>& created) {
    AddressMap local;
    BuildFile(doc, nullptr, "", scene, created, local);
}

}  // namespace loader

using namespace loader;

// ---------------------------------------------------------------------------------------------
// 8. The public entry points

bool SceneLoader::LoadAllAssets(const std::string& dataDir, std::vector<std::string>& errors) {
    return LoadAssetsAndPrefabs(dataDir, errors);
}

bool SceneLoader::LoadNewAssets(const std::string& dataDir, std::vector<std::string>& errors) {
    return LoadNewAssetsAndPrefabs(dataDir, errors);
}

bool SceneLoader::ValidateScene(const std::string& dataDir, const std::string& sceneName,
                                std::vector<std::string>& errors) {
    return CompileScene(dataDir, sceneName, errors) != nullptr;
}

bool SceneLoader::BuildScene(const std::string& dataDir, const std::string& sceneName, Scene& scene,
                             std::vector<GameObject*>& created, std::vector<std::string>& errors) {
    const FileDoc* doc = CompileScene(dataDir, sceneName, errors);
    if (!doc) return false;
    BuildCompiledScene(*doc, scene, created);
    return true;
}

std::unique_ptr<Service> SceneLoader::MakeService() {
    return std::make_unique<Compiled>();
}

uint64_t SceneLoader::ScenesCompiled() {
    return Compiled::Current().compiledCount;
}

GameObject* SceneLoader::BuildPrefab(const Prefab& prefab, GameObject* parent, Scene& scene,
                                     std::vector<GameObject*>& created,
                                     std::vector<std::string>& errors) {
    if (!prefab.doc) {
        errors.push_back((prefab.file.empty() ? prefab.assetId : prefab.file) +
                         ": prefab did not load and can't be built");
        return nullptr;
    }
    AddressMap local;
    return BuildFile(*prefab.doc, parent, "", scene, created, local);
}

GameObject* Instantiate(const Prefab& prefab, GameObject* parent) {
    Scene* scene = parent ? parent->scene() : SceneManager::GetActiveScene();
    if (!scene) {
        Log::Error("Instantiate " + prefab.assetId + ": no scene to put it in");
        return nullptr;
    }
    std::vector<GameObject*> created;
    std::vector<std::string> errors;
    GameObject* root = SceneLoader::BuildPrefab(prefab, parent, *scene, created, errors);
    for (const std::string& e : errors) Log::Error(e);
    if (root) AwakenObjects(created);
    return root;
}

}  // namespace openhouse
