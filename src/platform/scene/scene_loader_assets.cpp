// The scene loader's start-up pass: every data asset and prefab below data/, staged and checked
// before any of them is added.
#include "platform/scene/scene_loader_parts.h"

#include <algorithm>
#include <set>

#include "platform/scene/animator.h"
#include "platform/scene/scene_loader.h"

namespace openhouse::loader {

// ---------------------------------------------------------------------------------------------
// 6. Data assets and prefabs at start-up

// How files are named in messages: below the data folder's own name, "data/scenes/x.json".
std::string Label(const std::string& dataDir, const fs::path& file) {
    // The path work here is purely lexical, so neither path has to exist. With dataDir
    // "game/data/" and file "game/data/scenes/x.json", rel is "scenes/x.json" and the label is
    // "data/scenes/x.json".
    fs::path base = fs::path(dataDir).lexically_normal();
    // A trailing slash leaves the last path element empty after normalising; dropping it makes
    // "game/data/" and "game/data" give the same label.
    if (base.filename().empty()) base = base.parent_path();
    fs::path rel = file.lexically_normal().lexically_relative(base);
    return (base.filename() / rel).generic_string();
}

// "assets/customers/anna" for <dataDir>/assets/customers/anna.json.
std::string IdOf(const std::string& dataDir, const fs::path& file) {
    fs::path base = fs::path(dataDir).lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    // Only the last extension goes: "assets/a.b.json" becomes "assets/a.b". generic_string keeps
    // forward slashes on every platform, so ids written in the JSON match everywhere.
    return file.lexically_normal().lexically_relative(base).replace_extension().generic_string();
}

std::vector<fs::path> JsonFilesBelow(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A folder that does not exist gives an empty list and no fault.
    if (!fs::is_directory(dir, ec)) return out;
    // An error that is_regular_file leaves in ec does not end the walk: increment overwrites ec
    // before the condition tests it again.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") out.push_back(it->path());
    // Directory iteration has no fixed order; sorting makes the order of reading, and so of the
    // messages, repeatable.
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

// The set lives with the asset database and not in a loader, so a later loader made with onlyNew
// can see what earlier ones read.
std::set<std::string>& FilesRead() {
    return Assets::FilesRead();
}

// Reads and checks every asset and prefab file (or, onlyNew, those not read before) and adds
// them all at once. Run does it in one go; Begin, Step and Finish in shares, so that the web
// page's late files are read over frames. The faults are kept in errors() in the order found.
class StartupLoader {
public:
    // The two lambdas stored below capture this, so a loader has to stay at the address where it
    // was constructed.
    StartupLoader(std::string dataDir, bool onlyNew)
        : dataDir_(std::move(dataDir)), onlyNew_(onlyNew) {
        source_.find = [this](const std::string& id) -> Object* {
            auto it = staged_.find(id);
            // Assets staged in this pass are looked up before those already in the database, so
            // files read together can refer to each other before Finish adds them.
            return it != staged_.end() ? it->second.object.get() : Assets::FindAny(id);
        };
        source_.ids = [this] {
            std::vector<std::string> ids = LoadedAssetIds();
            for (auto& [id, s] : staged_) ids.push_back(id);
            return ids;
        };
        source_.dataDir = dataDir_;
        prefabSource_ = [this](const std::string& id, const std::string& path, Report& at) {
            return ResolvePrefab(id, path, at);
        };
    }

    bool Run() {
        Begin();
        // With the largest size_t as budget, a single Step normally walks through all the phases;
        // the loop only repeats it until it reports that all is checked.
        while (!Step(~size_t{0})) {
        }
        return Finish();
    }

    // Fixes the lists of files for the whole pass. A file that appears after this call waits for a
    // later pass.
    void Begin() {
        // Controllers first: assets and prefabs may refer to them.
        // The controllers all come with the first files: later ones only add assets and prefabs.
        ok_ = onlyNew_ || LoadAnimatorControllers(dataDir_, errors_);
        assetFiles_ = NewFiles(JsonFilesBelow(fs::path(dataDir_) / "assets"));
        prefabFiles_ = NewFiles(JsonFilesBelow(fs::path(dataDir_) / "prefabs"));
        phase_ = Phase::AssetFiles;
        next_ = 0;
    }

    // Reads and checks files until about `bytes` of them were handled (at least one piece of
    // work); true once everything is read and checked.
    bool Step(size_t bytes) {
        size_t used = 0;
        // The budget is tested before a piece of work and not during it, so a call may overshoot
        // by one piece. With bytes 150 and files of 100 and 300 bytes, used goes 0, 101, 402, and
        // both files are read in this call.
        while (phase_ != Phase::Checked && used < bytes) {
            switch (phase_) {
                case Phase::AssetFiles:
                    if (next_ < assetFiles_.size()) {
                        used += FileBytes(assetFiles_[next_]);
                        ReadAssetFile(assetFiles_[next_++]);
                    } else {
                        // Moving to the next phase costs nothing, so the same call carries on
                        // there while budget remains.
                        phase_ = Phase::PrefabFiles, next_ = 0;
                    }
                    break;
                case Phase::PrefabFiles:
                    if (next_ < prefabFiles_.size()) {
                        used += FileBytes(prefabFiles_[next_]);
                        ReadPrefabFile(prefabFiles_[next_++]);
                    } else {
                        // The iterator is taken only now because staged_ is complete: the phases
                        // that follow insert nothing into it.
                        phase_ = Phase::Fields, fieldsAt_ = staged_.begin();
                    }
                    break;
                case Phase::Fields:
                    // Every asset exists now, so references between them resolve in any order.
                    if (fieldsAt_ != staged_.end()) {
                        Staged& staged = fieldsAt_->second;
                        // Advanced before the continue below, which goes back to the while loop;
                        // otherwise a skipped entry would be visited again without end.
                        ++fieldsAt_;
                        // Prefabs have no fields of their own to set and are compiled in the next
                        // phase.
                        if (staged.prefab || !staged.checkFields) continue;
                        used += staged.bytes;
                        SetAssetFields(staged);
                    } else {
                        phase_ = Phase::Prefabs, prefabAt_ = prefabs_.begin();
                    }
                    break;
                case Phase::Prefabs:
                    if (prefabAt_ != prefabs_.end()) {
                        used += prefabAt_->second.bytes;
                        // Instances may already have caused this prefab to be compiled; then its
                        // state is Done or Failed and the call returns at once, though its bytes
                        // are still counted.
                        ResolvePrefab(prefabAt_->first, "", *prefabAt_->second.report);
                        ++prefabAt_;
                    } else {
                        phase_ = Phase::Checked;
                    }
                    break;
                case Phase::Checked:
                    break;
            }
        }
        return phase_ == Phase::Checked;
    }

    // Adds every staged asset, or nothing when any fault was found.
    bool Finish() {
        if (!ok_ || !errors_.empty()) return false;
        const size_t before = errors_.size();

        std::vector<Asset*> added;
        for (auto& [id, s] : staged_) {
            // Taken before the move below empties s.object; the object itself stays where it is,
            // so the pointer remains good for OnAfterLoad.
            Asset* a = static_cast<Asset*>(s.object.get());
            if (!Assets::Add(id, std::move(s.object))) {
                errors_.push_back(s.file + ": an asset with id " + Quote(id) +
                                  " is loaded already");
                continue;
            }
            added.push_back(a);
        }
        // A separate loop, so that the first OnAfterLoad runs when the whole batch is already in
        // the database and can be looked up.
        for (Asset* a : added) a->OnAfterLoad();
        if (errors_.size() != before) return false;
        // Recorded only after success: the files of a failed pass stay unknown here, and a later
        // onlyNew pass reads them again.
        for (const fs::path& f : assetFiles_) FilesRead().insert(f.lexically_normal().string());
        for (const fs::path& f : prefabFiles_) FilesRead().insert(f.lexically_normal().string());
        return true;
    }

    std::vector<std::string>& errors() { return errors_; }

private:
    std::vector<fs::path> NewFiles(std::vector<fs::path> files) const {
        if (!onlyNew_) return files;
        std::vector<fs::path> out;
        for (fs::path& f : files)
            if (!FilesRead().count(f.lexically_normal().string())) out.push_back(std::move(f));
        return out;
    }

    static size_t FileBytes(const fs::path& file) {
        std::error_code ec;
        const uintmax_t n = fs::file_size(file, ec);
        // One is added so that an empty file still uses up budget; a file whose size can't be read
        // counts as 1.
        return ec ? 1 : static_cast<size_t>(n) + 1;
    }

    // One asset or prefab between reading and Finish. Its object exists from the start, so others
    // can point to it before its own fields are set.
    struct Staged {
        std::string file;
        size_t bytes = 1;  // its share of its file, as the work its check costs
        std::string path;  // JSON path of the asset inside its file
        std::unique_ptr<Object> object;
        const TypeInfo* type = nullptr;
        // Points into a document held by parsed_; null when the asset has no "fields" key.
        const Json* fields = nullptr;
        bool prefab = false;
        bool checkFields = true;
    };
    enum class State { Pending, Compiling, Done, Failed };
    // What compiling a prefab needs, next to its Staged entry of the same id, which owns the
    // object that prefab points to. The report is kept because compiling happens after reading,
    // often on behalf of another file.
    struct PrefabEntry {
        Prefab* prefab = nullptr;
        size_t bytes = 1;  // its file's
        const Json* json = nullptr;
        std::unique_ptr<Report> report;
        State state = State::Pending;
    };

    const Json* Parse(const fs::path& file, Report& report) {
        auto j = std::make_unique<Json>();
        if (!ReadJson(file, report, *j)) return nullptr;
        // Each document has its own allocation, so the pointers kept in staged_ and prefabs_
        // survive when this vector grows.
        parsed_.push_back(std::move(j));
        return parsed_.back().get();
    }

    void ReadAssetFile(const fs::path& file) {
        Report report(Label(dataDir_, file), errors_);
        const Json* j = Parse(file, report);
        if (!j) return;
        std::string id = IdOf(dataDir_, file);
        // A file that has both "assets" and "type" is taken as a single asset, and the key check
        // in StageAsset does not allow "assets" there.
        if (j->is_object() && j->contains("assets") && !j->contains("type")) {
            // One file, several small assets: "<file id>#<name>".
            if (!CheckKeys(*j, {"assets"}, "", "an asset file", report)) return;
            const Json& all = (*j)["assets"];
            if (!all.is_object()) {
                report.At("/assets", "expected an object of named assets, found " + Found(all));
                return;
            }
            // Splits the cost of the file over its assets: with 1000 bytes and 4 assets, 1001 / 4
            // + 1 = 251 each. An empty object divides by 1 instead of 0.
            const size_t share = FileBytes(file) / (all.size() ? all.size() : 1) + 1;
            for (auto& [name, entry] : all.items())
                StageAsset(id + "#" + name, entry, Child("/assets", name), report, share);
            return;
        }
        StageAsset(id, *j, "", report, FileBytes(file));
    }

    void StageAsset(const std::string& id, const Json& j, const std::string& path, Report& report,
                    size_t bytes) {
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
        // A prefab is an Asset type too, so it is turned away by name before the general lookup,
        // with a message that says where it belongs.
        if (typeName == Prefab::StaticType().name) {
            report.At(Child(path, "type"), "prefabs are files in data/prefabs, not data assets");
            return;
        }
        const TypeInfo* t =
            FindCreatableType(typeName, TypeCategory::Asset, Child(path, "type"), report);
        if (!t) return;
        Staged s;
        s.file = report.file();
        s.bytes = bytes;
        s.path = path;
        s.object = t->factory();
        s.type = t;
        s.fields = j.contains("fields") ? &j["fields"] : nullptr;
        // With bad keys the asset is still staged, so that references to it resolve and don't add
        // further faults.
        s.checkFields = keysOk;
        static_cast<Asset*>(s.object.get())->assetId = id;
        staged_.emplace(id, std::move(s));
    }

    // Only reads and registers the prefab. Compiling waits for the Prefabs phase, because an
    // instance inside may name a prefab whose file comes later in the list.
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
        e.bytes = FileBytes(file);
        e.json = j;
        e.report = std::move(report);
        Staged s;
        // Taken from the prefab because report has been moved into the entry by now.
        s.file = prefab->file;
        s.object = std::move(prefab);
        s.prefab = true;
        staged_.emplace(id, std::move(s));
    }

    void SetAssetFields(Staged& s) {
        Report report(s.file, errors_);
        // The null stands for the scene objects: a data asset has none to refer to.
        ValueContext cx{report, source_, nullptr, ""};
        std::vector<FieldValue> values;
        // The last argument makes an absent required field a fault, also when the asset has no
        // "fields" at all.
        if (!CompileFields(*s.type, s.fields, Child(s.path, "fields"), cx, values, true)) return;
        ApplyFields(values, static_cast<void*>(s.object.get()), nullptr);
        std::vector<AssetFault> faults;
        // Runs on the object with its values applied. Assets are handled in id order, so one it
        // refers to may still have its default fields if that id sorts later, and prefabs have no
        // doc yet.
        static_cast<const Asset*>(s.object.get())->CheckLoaded(faults);
        for (const AssetFault& f : faults) report.At(Child(s.path, "fields") + f.path, f.what);
    }

    // Compiles a prefab the first time an instance (or the start-up pass) asks for it.
    const Prefab* ResolvePrefab(const std::string& id, const std::string& path, Report& at) {
        // Faults about the reference itself go to at, the file that names the prefab; faults
        // inside the prefab go to its own report.
        auto it = prefabs_.find(id);
        if (it == prefabs_.end()) {
            // Not part of this pass, so it may come from an earlier one; one without a doc can't
            // be built from and is not accepted.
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
                // Stays quiet, since the compile that failed was given the prefab's own report; a
                // prefab with many instances does not repeat its faults.
                return nullptr;
            case State::Compiling: {
                std::string chain;
                // Starts at the repeated id, so prefabs that merely lead into the cycle are left
                // out. If c holds a, a holds b and b holds a, compiling_ is c, a, b and the
                // message reads "a -> b -> a".
                auto from = std::find(compiling_.begin(), compiling_.end(), id);
                for (auto c = from; c != compiling_.end(); ++c) chain += *c + " -> ";
                at.At(path, "prefab instance cycle: " + chain + id);
                return nullptr;
            }
            case State::Pending:
                break;
        }
        // Set before compiling, because CompileObjectFile comes back here through prefabSource_
        // for nested instances; this state is what stops endless recursion. The reference e stays
        // valid, as nothing is inserted into prefabs_ meanwhile.
        e.state = State::Compiling;
        compiling_.push_back(id);
        auto doc = std::make_unique<Prefab::Doc>();
        bool ok = CompileObjectFile(*e.json, *e.report, source_, prefabSource_, true, *doc);
        compiling_.pop_back();
        if (!ok) {
            e.state = State::Failed;
            return nullptr;
        }
        // Attached only after a full success, so a prefab that has a doc has a complete one.
        e.prefab->doc = std::move(doc);
        e.state = State::Done;
        return e.prefab;
    }

    // Candidates for the "no prefab" suggestion: those of this pass and those already loaded.
    std::vector<std::string> PrefabIds() const {
        std::vector<std::string> ids;
        for (auto& [id, e] : prefabs_) ids.push_back(id);
        for (Object* o : Assets::AllOfType(Prefab::StaticType()))
            ids.push_back(static_cast<Prefab*>(o)->assetId);
        return ids;
    }

    enum class Phase { AssetFiles, PrefabFiles, Fields, Prefabs, Checked };

    const std::string dataDir_;
    // The Report objects made here write to this vector by reference. It is never cleared, since
    // Finish decides by whether it is empty.
    std::vector<std::string> errors_;
    const bool onlyNew_;  // files not read by an earlier pass only
    bool ok_ = true;      // the controllers read
    std::vector<fs::path> assetFiles_, prefabFiles_;
    Phase phase_ = Phase::AssetFiles;
    size_t next_ = 0;
    std::vector<std::unique_ptr<Json>> parsed_;
    std::map<std::string, Staged> staged_;
    std::map<std::string, PrefabEntry> prefabs_;
    // The prefabs now being compiled, outermost first; used as a stack.
    std::vector<std::string> compiling_;
    std::map<std::string, Staged>::iterator fieldsAt_;
    std::map<std::string, PrefabEntry>::iterator prefabAt_;
    AssetSource source_;
    PrefabSource prefabSource_;
};

bool RunLoader(StartupLoader& loader, std::vector<std::string>& errors) {
    const bool ok = loader.Run();
    // Copied on success and failure alike, after whatever the caller's list already holds.
    errors.insert(errors.end(), loader.errors().begin(), loader.errors().end());
    return ok;
}

// Faults found since the last call move to `errors`.
void MoveErrors(std::vector<std::string>& from, std::vector<std::string>& to, size_t& moved) {
    // Copies only the tail and leaves from as it is, because the loader still needs its faults in
    // Finish. With 3 faults and moved at 1, entries 1 and 2 are copied and moved becomes 3.
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(moved), from.end());
    moved = from.size();
}

}  // namespace

bool LoadAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors) {
    // A full load starts the record afresh; the onlyNew load below leaves it, as it is what tells
    // new files from old.
    FilesRead().clear();
    StartupLoader loader(dataDir, false);
    return RunLoader(loader, errors);
}

bool LoadNewAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors) {
    StartupLoader loader(dataDir, true);
    return RunLoader(loader, errors);
}

}  // namespace openhouse::loader

namespace openhouse {

// Holds the loader in place behind a pointer, which keeps StartupLoader out of the header and its
// address fixed.
struct NewAssetsRead::Impl {
    explicit Impl(const std::string& dataDir) : loader(dataDir, true) {}
    loader::StartupLoader loader;
    bool begun = false;
    size_t moved = 0;  // of loader.errors()
};

NewAssetsRead::NewAssetsRead(const std::string& dataDir) : impl_(std::make_unique<Impl>(dataDir)) {}
NewAssetsRead::~NewAssetsRead() = default;

bool NewAssetsRead::Step(size_t bytes, std::vector<std::string>& errors) {
    Impl& m = *impl_;
    // The folders are listed at the first Step, not in the constructor, so files that arrive
    // between the two are included.
    if (!m.begun) {
        m.begun = true;
        m.loader.Begin();
    }
    const bool done = m.loader.Step(bytes);
    loader::MoveErrors(m.loader.errors(), errors, m.moved);
    return done;
}

bool NewAssetsRead::Finish(std::vector<std::string>& errors) {
    Impl& m = *impl_;
    const bool ok = m.loader.Finish();
    // Finish can add faults of its own, such as an id that is loaded already, so the remainder is
    // handed over here as well.
    loader::MoveErrors(m.loader.errors(), errors, m.moved);
    return ok;
}

}  // namespace openhouse
