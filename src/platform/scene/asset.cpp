// The asset database and the registration of prefabs.
#include "platform/scene/asset.h"

#include <functional>
#include <map>

#include "platform/core/type_builder.h"
#include "platform/scene/scene_loader_doc.h"

namespace openhouse {

OPENHOUSE_REGISTER(Prefab, Asset) {}

Prefab::Prefab() = default;
Prefab::~Prefab() = default;

namespace {
std::map<std::string, std::unique_ptr<Object>, std::less<>>& Table() {
    static std::map<std::string, std::unique_ptr<Object>, std::less<>> table;
    return table;
}
}  // namespace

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
    if (t.count(id)) return false;
    t.emplace(std::move(id), std::move(asset));
    return true;
}

void Assets::Clear() {
    Table().clear();
}

}  // namespace openhouse
