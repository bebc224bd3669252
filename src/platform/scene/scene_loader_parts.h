// What the scene loader's files share: the JSON type, the fault report, and the steps one file
// hands to the next (messages -> values -> object files -> start-up assets -> building).
// Private to the loader; everything else goes through scene_loader.h.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"
#include "platform/scene/scene_loader_doc.h"

namespace openhouse {
class GameObject;
class Scene;
}  // namespace openhouse

namespace openhouse::loader {

namespace fs = std::filesystem;
using Shape = std::map<std::string, ShapeEntry>;

// Collects the faults of one file, each prefixed with the file and the JSON path.
class Report {
public:
    Report(std::string file, std::vector<std::string>& errors)
        : file_(std::move(file)), errors_(errors) {}
    // An empty path means the whole file.
    void At(const std::string& path, const std::string& what) {
        errors_.push_back(file_ + ": " + (path.empty() ? "" : path + ": ") + what);
    }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<std::string>& errors_;
};

// Messages
std::string Quote(std::string_view s);
std::string Child(const std::string& path, std::string_view key);
std::string Child(const std::string& path, size_t index);
std::string Found(const Json& j);
std::string Article(const std::string& noun);
std::string JoinList(const std::vector<std::string>& items, size_t most = 12);
std::string Suggest(std::string_view wrong, const std::vector<std::string>& candidates);
const TypeInfo* FindCreatableType(const std::string& name, TypeCategory category,
                                  const std::string& path, Report& report);
std::vector<std::string> Keys(const Shape& shape);
std::vector<std::string> FieldNames(const TypeInfo& type);
std::vector<std::string> ConcreteNames(TypeCategory category, const TypeInfo* base = nullptr);
bool CheckKeys(const Json& j, const std::vector<std::string>& allowed, const std::string& path,
               const std::string& what, Report& report);
bool ReadJson(const fs::path& path, Report& report, Json& out);
// ReadJson in its two steps, for callers that report progress between them.
bool ReadText(const fs::path& path, Report& report, std::string& text);
bool ParseJson(const std::string& text, Report& report, Json& out);
// The .json files below a folder, sorted; links that lead nowhere or in a loop are skipped,
// in every folder of authored data alike.
std::vector<fs::path> JsonFilesBelow(const fs::path& dir);

// Values
struct AssetSource {
    std::function<Object*(const std::string& id)> find;
    std::function<std::vector<std::string>()> ids;
    std::string dataDir;  // where the sounds and pictures that fields name are looked for
    // Pictures checked in this load, with why each is faulty (empty: sound): many options show
    // the same picture, which is decoded once.
    std::shared_ptr<std::map<std::string, std::string>> pictures =
        std::make_shared<std::map<std::string, std::string>>();
};

struct ValueContext {
    Report& report;
    const AssetSource& assets;
    const Shape* objects;  // null in data assets: they can't refer to scene objects
    const char* where;     // "scene" or "prefab"
};

bool ReadNumbers(const Json& j, size_t n, const std::string& expected, const std::string& path,
                 ValueContext& cx, float* out);
// Checks and converts the authored fields of one instance of type; with checkMissing, a
// required field that is absent is a fault.
bool CompileFields(const TypeInfo& type, const Json* j, const std::string& path, ValueContext& cx,
                   std::vector<FieldValue>& out, bool checkMissing);

// Object files: where an instance's prefab comes from: compiled on demand while assets load,
// the loaded asset afterwards. Null after reporting why.
using PrefabSource =
    std::function<const Prefab*(const std::string& id, const std::string& path, Report& report)>;
bool CompileObjectFile(const Json& root, Report& report, const AssetSource& assets,
                       const PrefabSource& prefabs, bool isPrefab, FileDoc& doc);

// Start-up assets
std::string Label(const std::string& dataDir, const fs::path& file);
std::vector<std::string> LoadedAssetIds();
bool LoadAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors);
bool LoadNewAssetsAndPrefabs(const std::string& dataDir, std::vector<std::string>& errors);

// Scenes: a scene file checked and converted (no objects made; safe off the main thread while
// the asset database stays as it is), then built from that form (main thread).
fs::path SceneFile(const std::string& dataDir, const std::string& sceneName);
bool CompileSceneJson(const std::string& dataDir, const Json& j, Report& report, FileDoc& doc);
void BuildCompiledScene(const FileDoc& doc, Scene& scene, std::vector<GameObject*>& created);

// Building
void ApplyFields(const std::vector<FieldValue>& values, void* owner,
                 const std::map<std::string, GameObject*>* objects);

}  // namespace openhouse::loader
