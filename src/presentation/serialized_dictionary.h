// A dictionary that authored data stores as two parallel lists, keyData and valueData.
//
//   SerializedDictionary<std::string, int32_t> prices;
//   prices.Set("Sofa", 1200);
//   prices.OnBeforeSerialize();    // keyData = {"Sofa"}, valueData = {1200}
//
// The loader fills the lists and calls OnAfterDeserialize(); code uses the dictionary side.
// Entries enumerate in insertion order (a re-set key keeps its place), so stored lists come
// out in the order they were authored. Keys need operator<. Derive from it to give a table
// its own asset type; it does not validate keys or values beyond the pairing rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace openhouse {

template <typename K, typename V>
class SerializedDictionary {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // The stored form. Only meaningful right after OnBeforeSerialize or before
    // OnAfterDeserialize; the dictionary itself is the truth in between.
    std::vector<K> keyData;
    std::vector<V> valueData;

    void OnBeforeSerialize() {
        keyData.clear();
        valueData.clear();
        for (const auto& [key, value] : entries_) {
            keyData.push_back(key);
            valueData.push_back(value);
        }
    }

    // Pairs the lists by position; a later duplicate key overwrites an earlier one and the
    // surplus of the longer list is ignored.
    void OnAfterDeserialize() {
        Clear();
        const std::size_t count = std::min(keyData.size(), valueData.size());
        for (std::size_t i = 0; i < count; ++i) Set(keyData[i], valueData[i]);
    }

    void Set(const K& key, V value) {
        auto found = index_.find(key);
        if (found != index_.end()) {
            entries_[found->second].second = std::move(value);
            return;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }

    // The value for key, made default first when it is missing.
    V& operator[](const K& key) {
        auto found = index_.find(key);
        if (found == index_.end()) {
            Set(key, V{});
            return entries_.back().second;
        }
        return entries_[found->second].second;
    }

    V* Find(const K& key) {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    const V* Find(const K& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    bool Contains(const K& key) const { return index_.count(key) != 0; }

    bool Erase(const K& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return false;
        const std::size_t position = found->second;
        index_.erase(found);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& slot : index_) {
            if (slot.second > position) --slot.second;
        }
        return true;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::map<K, std::size_t> index_;
};

}  // namespace openhouse
