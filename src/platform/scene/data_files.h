// Small authored files the game reads by itself, outside the scene and asset loader: plain
// JSON arrays of strings such as the name tables in data/names/.
//
//   std::vector<std::string> names;  std::string error;
//   if (!ReadStringList(SceneManager::DataDir() + "/names/last_names.json", names, error))
//       Log::Error(error);
//
// Reads the whole file at once and keeps nothing; the caller owns the result. Main thread.
#pragma once

#include <string>
#include <vector>

namespace openhouse {

// Replaces `out` with the strings of the array in `path`. On a missing file, malformed JSON or
// anything but an array of strings, `out` is left empty and `error` names the file and fault.
bool ReadStringList(const std::string& path, std::vector<std::string>& out, std::string& error);

}  // namespace openhouse
