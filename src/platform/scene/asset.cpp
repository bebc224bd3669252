// The asset database and the registration of prefabs.
#include "platform/scene/asset.h"

#include <functional>
#include <map>
#include <set>

#include "platform/core/service.h"
#include "platform/core/type_builder.h"
#include "platform/scene/scene_loader_doc.h"

namespace openhouse {

// Holds the assets in one map that owns them, inside the current Database service, so these
// functions need that service to exist. Add is the way in and raises the generation; FindAny and
// AllOfType hand out raw pointers that the caller must not delete.
OPENHOUSE_REGISTER(Prefab, Asset) {}

// Defined here because destroying unique_ptr<Doc> needs the complete Doc, which the header only
// declares.
Prefab::Prefab() = default;
Prefab::~Prefab() = default;

namespace {
struct Database final : ServiceState<Database> {
    static constexpr const char* kName = "Assets";
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::unique_ptr<Object>, std::less<>> table;
    std::set<std::string> filesRead;
    uint64_t generation = 1;
};
std::map<std::string, std::unique_ptr<Object>, std::less<>>& Table() {
    return Database::Current().table;
}
}  // namespace

std::unique_ptr<Service> Assets::MakeService() {
    return std::make_unique<Database>();
}

std::set<std::string>& Assets::FilesRead() {
    return Database::Current().filesRead;
}

Object* Assets::FindAny(std::string_view id) {
    auto& t = Table();
    auto it = t.find(id);
    return it == t.end() ? nullptr : it->second.get();
}

std::vector<Object*> Assets::AllOfType(const TypeInfo& type) {
    std::vector<Object*> out;
    for (auto& [id, asset] : Table())
        if (asset->IsA(type)) out.push_back(asset.get());
    return out;
}

bool Assets::Add(std::string id, std::unique_ptr<Object> asset) {
    if (!asset) return false;
    auto& t = Table();
    // On a refusal the asset, taken by value, is destroyed and the generation stays unchanged.
    if (t.count(id)) return false;
    t.emplace(std::move(id), std::move(asset));
    ++Database::Current().generation;
    return true;
}

uint64_t Assets::Generation() {
    return Database::Current().generation;
}

}  // namespace openhouse
