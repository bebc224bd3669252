// The asset database and the registration of the asset base types.
#include "platform/scene/asset.h"

#include <functional>
#include <map>

#include "platform/core/type_builder.h"
#include "platform/scene/scene_loader_doc.h"

namespace openhouse {

// Asset is abstract (it leaves Type() to its subclasses), so it gets no factory.
const TypeInfo& Asset::StaticType() {
    static const TypeInfo& t = TypeBuilder<Asset>::Build("Asset", nullptr, TypeCategory::Asset,
                                                         [](TypeBuilder<Asset>&) {});
    return t;
}

OPENHOUSE_REGISTER(Prefab, Asset) {}

Prefab::Prefab() = default;
Prefab::~Prefab() = default;

namespace {
std::map<std::string, std::unique_ptr<Object>, std::less<>>& Table() {
    static std::map<std::string, std::unique_ptr<Object>, std::less<>> table;
    return table;
}
uint64_t g_generation = 1;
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
    ++g_generation;
    return true;
}

void Assets::Clear() {
    Table().clear();
    ++g_generation;
}

uint64_t Assets::Generation() {
    return g_generation;
}

}  // namespace openhouse
