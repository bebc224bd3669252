// The scene loader's start-up pass: every data asset and prefab below data/, staged and checked
// before any of them is added.
#include "platform/scene/scene_loader_parts.h"

#include <algorithm>
#include <set>

#include "platform/scene/animator.h"

namespace openhouse::loader {

// ---------------------------------------------------------------------------------------------
// 6. Data assets and prefabs at start-up

// How files are named in messages: below the data folder's own name, "data/scenes/x.json".
std::string Label(const std::string& dataDir, const fs::path& file) {
    fs::path base = fs::path(dataDir).lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    fs::path rel = file.lexically_normal().lexically_relative(base);
    return (base.filename() / rel).generic_string();
}

// "assets/customers/anna" for <dataDir>/assets/customers/anna.json.
std::string IdOf(const std::string& dataDir, const fs::path& file) {
    fs::path base = fs::path(dataDir).lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    return file.lexically_normal().lexically_relative(base).replace_extension().generic_string();
}

std::vector<fs::path> JsonFilesBelow(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> LoadedAssetIds() {
    std::vector<std::string> out;
    for (Object* o : Assets::AllOfType(Asset::StaticType()))
        out.push_back(static_cast<Asset*>(o)->assetId);
    return out;
}

namespace {

std::set<std::string>& FilesRead() {
    return Assets::FilesRead();
}

class StartupLoader {
public:
    StartupLoader(const std::string& dataDir, std::vector<std::string>& errors, bool onlyNew)
        : dataDir_(dataDir), errors_(errors), onlyNew_(onlyNew) {
        source_.find = [this](const std::string& id) -> Object* {
            auto it = staged_.find(id);
            return it != staged_.end() ? it->second.object.get() : Assets::FindAny(id);
        };
        source_.ids = [this] {
            std::vector<std::string> ids = LoadedAssetIds();
            for (auto& [id, s] : staged_) ids.push_back(id);
            return ids;
        };
        source_.dataDir = dataDir;
        prefabSource_ = [this](const std::string& id, const std::string& path, Report& at) {
            return ResolvePrefab(id, path, at);
        };
    }

    bool Run() {
        const size_t before = errors_.size();
        // Controllers first: assets and prefabs may refer to them.
        // The controllers all come with the first files: later ones only add assets and prefabs.
        bool ok = onlyNew_ || LoadAnimatorControllers(dataDir_, errors_);
        std::vector<fs::path> assetFiles = NewFiles(JsonFilesBelow(fs::path(dataDir_) / "assets"));
        std::vector<fs::path> prefabFiles =
            NewFiles(JsonFilesBelow(fs::path(dataDir_) / "prefabs"));
        for (const fs::path& f : assetFiles) ReadAssetFile(f);
        for (const fs::path& f : prefabFiles) ReadPrefabFile(f);
        // Every asset exists now, so references between them resolve in any order.
        for (auto& [id, s] : staged_)
            if (!s.prefab && s.checkFields) SetAssetFields(s);
        for (auto& [id, p] : prefabs_) ResolvePrefab(id, "", *p.report);
        if (!ok || errors_.size() != before) return false;

        std::vector<Asset*> added;
        for (auto& [id, s] : staged_) {
            Asset* a = static_cast<Asset*>(s.object.get());
            if (!Assets::Add(id, std::move(s.object))) {
                errors_.push_back(s.file + ": an asset with id " + Quote(id) +
                                  " is loaded already");
                continue;
            }
            added.push_back(a);
        }
        for (Asset* a : added) a->OnAfterLoad();
        if (errors_.size() != before) return false;
        for (const fs::path& f : assetFiles) FilesRead().insert(f.lexically_normal().string());
        for (const fs::path& f : prefabFiles) FilesRead().insert(f.lexically_normal().string());
        return true;
    }

private:
    std::vector<fs::path> NewFiles(std::vector<fs::path> files) const {
        if (!onlyNew_) return files;
        std::vector<fs::path> out;
        for (fs::path& f : files)
            if (!FilesRead().count(f.lexically_normal().string())) out.push_back(std::move(f));
        return out;
    }

    struct Staged {
        std::string file;
        std::string path;  // JSON path of the asset inside its file
        std::unique_ptr<Object> object;
        const TypeInfo* type = nullptr;
        const Json* fields = nullptr;
        bool prefab = false;
        bool checkFields = true;
    };
    enum class State { Pending, Compiling, Done, Failed };
    struct PrefabEntry {
        Prefab* prefab = nullptr;
        const Json* json = nullptr;
        std::unique_ptr<Report> report;
        State state = State::Pending;
    };

    const Json* Parse(const fs::path& file, Report& report) {
        auto j = std::make_unique<Json>();
        if (!ReadJson(file, report, *j)) return nullptr;
        parsed_.push_back(std::move(j));
        return parsed_.back().get();
    }

    void ReadAssetFile(const fs::path& file) {
        Report report(Label(dataDir_, file), errors_);
        const Json* j = Parse(file, report);
        if (!j) return;
        std::string id = IdOf(dataDir_, file);
        if (j->is_object() && j->contains("assets") && !j->contains("type")) {
            // One file, several small assets: "<file id>#<name>".
            if (!CheckKeys(*j, {"assets"}, "", "an asset file", report)) return;
            const Json& all = (*j)["assets"];
            if (!all.is_object()) {
                report.At("/assets", "expected an object of named assets, found " + Found(all));
                return;
            }
            for (auto& [name, entry] : all.items())
                StageAsset(id + "#" + name, entry, Child("/assets", name), report);
            return;
        }
        StageAsset(id, *j, "", report);
    }

    void StageAsset(const std::string& id, const Json& j, const std::string& path, Report& report) {
        if (!j.is_object() || !j.contains("type")) {
            report.At(path, "expected an asset { \"type\": name, \"fields\": {...} }, found " +
                                (j.is_object() ? std::string("no \"type\"") : Found(j)));
            return;
        }
        // With a misspelt key its fields are unknown: checking them would only add noise.
        const bool keysOk = CheckKeys(j, {"type", "fields"}, path, "an asset", report);
        if (!j["type"].is_string()) {
            report.At(Child(path, "type"),
                      "expected a data asset type name, found " + Found(j["type"]));
            return;
        }
        std::string typeName = j["type"].get<std::string>();
        if (typeName == Prefab::StaticType().name) {
            report.At(Child(path, "type"), "prefabs are files in data/prefabs, not data assets");
            return;
        }
        const TypeInfo* t =
            FindCreatableType(typeName, TypeCategory::Asset, Child(path, "type"), report);
        if (!t) return;
        Staged s;
        s.file = report.file();
        s.path = path;
        s.object = t->factory();
        s.type = t;
        s.fields = j.contains("fields") ? &j["fields"] : nullptr;
        s.checkFields = keysOk;
        static_cast<Asset*>(s.object.get())->assetId = id;
        staged_.emplace(id, std::move(s));
    }

    void ReadPrefabFile(const fs::path& file) {
        auto report = std::make_unique<Report>(Label(dataDir_, file), errors_);
        const Json* j = Parse(file, *report);
        if (!j) return;
        std::string id = IdOf(dataDir_, file);
        auto prefab = std::make_unique<Prefab>();
        prefab->assetId = id;
        prefab->file = report->file();
        PrefabEntry& e = prefabs_[id];
        e.prefab = prefab.get();
        e.json = j;
        e.report = std::move(report);
        Staged s;
        s.file = prefab->file;
        s.object = std::move(prefab);
        s.prefab = true;
        staged_.emplace(id, std::move(s));
    }

    void SetAssetFields(Staged& s) {
        Report report(s.file, errors_);
        ValueContext cx{report, source_, nullptr, ""};
        std::vector<FieldValue> values;
        if (!CompileFields(*s.type, s.fields, Child(s.path, "fields"), cx, values, true)) return;
        ApplyFields(values, static_cast<void*>(s.object.get()), nullptr);
        std::vector<AssetFault> faults;
        static_cast<const Asset*>(s.object.get())->CheckLoaded(faults);
        for (const AssetFault& f : faults) report.At(Child(s.path, "fields") + f.path, f.what);
    }

    // Compiles a prefab the first time an instance (or the start-up pass) asks for it.
    const Prefab* ResolvePrefab(const std::string& id, const std::string& path, Report& at) {
        auto it = prefabs_.find(id);
        if (it == prefabs_.end()) {
            if (const Prefab* loaded = Assets::Find<Prefab>(id); loaded && loaded->doc)
                return loaded;
            if (Object* other = source_.find(id))
                at.At(path, Quote(id) + " is " + Article(other->Type().name) + ", not a prefab");
            else
                at.At(path, "no prefab " + Quote(id) + Suggest(id, PrefabIds()));
            return nullptr;
        }
        PrefabEntry& e = it->second;
        switch (e.state) {
            case State::Done:
                return e.prefab;
            case State::Failed:
                return nullptr;
            case State::Compiling: {
                std::string chain;
                auto from = std::find(compiling_.begin(), compiling_.end(), id);
                for (auto c = from; c != compiling_.end(); ++c) chain += *c + " -> ";
                at.At(path, "prefab instance cycle: " + chain + id);
                return nullptr;
            }
            case State::Pending:
                break;
        }
        e.state = State::Compiling;
        compiling_.push_back(id);
        auto doc = std::make_unique<Prefab::Doc>();
        bool ok = CompileObjectFile(*e.json, *e.report, source_, prefabSource_, true, *doc);
        compiling_.pop_back();
        if (!ok) {
            e.state = State::Failed;
            return nullptr;
        }
        e.prefab->doc = std::move(doc);
        e.state = State::Done;
        return e.prefab;
    }

    std::vector<std::string> PrefabIds() const {
        std::vector<std::string> ids;
        for (auto& [id, e] : prefabs_) ids.push_back(id);
        for (Object* o : Assets::AllOfType(Prefab::StaticType()))
            ids.push_back(static_cast<Prefab*>(o)->assetId);
        return ids;
    }

    const std::string& dataDir_;
    std::vector<std::string>& errors_;
    const bool onlyNew_;  // files not read by an earlier pass only
    std::vector<std::unique_ptr<Json>> parsed_;
    std::map<std::string, Staged> staged_;
    std::map<std::string, PrefabEntry> prefabs_;
    std::vector<std::string> compiling_;
    AssetSource source_;
    PrefabSource prefabSource_;
};

}  // namespace

bool LoadAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors) {
    FilesRead().clear();
    StartupLoader loader(dataDir, errors, false);
    return loader.Run();
}

bool LoadNewAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors) {
    StartupLoader loader(dataDir, errors, true);
    return loader.Run();
}

}  // namespace openhouse::loader
