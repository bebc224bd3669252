/*
 * Checks how the dictionary moves between its two serialized lists, keyData and valueData, and its
 * live entries. Loading fills the lists and then calls OnAfterDeserialize; storing calls
 * OnBeforeSerialize and reads the lists.
 */
#include "presentation/serialized_dictionary.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace openhouse {
namespace {

using Table = SerializedDictionary<std::string, int>;

// Copies in iteration order, so comparing the results checks the order as well as the content.
std::vector<std::pair<std::string, int>> Entries(const Table& table) {
    return {table.begin(), table.end()};
}

Table Loaded(std::vector<std::string> keys, std::vector<int> values) {
    Table table;
    table.keyData = std::move(keys);
    table.valueData = std::move(values);
    table.OnAfterDeserialize();
    return table;
}

TEST(SerializedDictionary, LoadingPairsListsByPositionAndDropsTheSurplus) {
    EXPECT_EQ(Entries(Loaded({"a", "b", "c"}, {1, 2})),
              (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(Entries(Loaded({"a", "b"}, {1, 2, 3})),
              (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}));
    EXPECT_TRUE(Loaded({}, {1}).empty());
}

// The key keeps its first position and takes the last value, so "a" stays ahead of "b" with 3.
TEST(SerializedDictionary, LaterDuplicateKeyOverwritesInPlace) {
    const Table table = Loaded({"a", "b", "a"}, {1, 2, 3});
    EXPECT_EQ(Entries(table), (std::vector<std::pair<std::string, int>>{{"a", 3}, {"b", 2}}));
}

TEST(SerializedDictionary, LoadingReplacesWhatWasThere) {
    Table table;
    table.Set("old", 9);
    table.keyData = {"new"};
    table.valueData = {1};
    table.OnAfterDeserialize();
    EXPECT_FALSE(table.Contains("old"));
    ASSERT_NE(table.Find("new"), nullptr);
    EXPECT_EQ(*table.Find("new"), 1);
}

TEST(SerializedDictionary, StoringWritesInsertionOrderAndLoadsBackTheSame) {
    Table table;
    table.Set("c", 3);
    table.Set("a", 1);
    table["b"] = 2;
    table.Set("c", 30);
    // Leftover list content must be replaced, not appended to.
    table.keyData = {"stale"};
    table.OnBeforeSerialize();
    EXPECT_EQ(table.keyData, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(table.valueData, (std::vector<int>{30, 1, 2}));

    EXPECT_EQ(Entries(Loaded(table.keyData, table.valueData)), Entries(table));
}

// Removing the first entry shifts the others forward. Setting "c" afterwards must still find it at
// its new place: a lookup with old positions would miss it or change another entry.
TEST(SerializedDictionary, EraseKeepsTheOthersReachable) {
    Table table = Loaded({"a", "b", "c"}, {1, 2, 3});
    EXPECT_TRUE(table.Erase("a"));
    EXPECT_FALSE(table.Erase("a"));
    table.Set("c", 33);
    EXPECT_EQ(Entries(table), (std::vector<std::pair<std::string, int>>{{"b", 2}, {"c", 33}}));
}

}  // namespace
}  // namespace openhouse
