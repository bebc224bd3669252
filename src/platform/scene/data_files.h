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

#include "platform/core/type_registry.h"

namespace openhouse {

// Replaces `out` with the strings of the array in `path`. On a missing file, malformed JSON or
// anything but an array of strings, `out` is left empty and `error` names the file and fault.
bool ReadStringList(const std::string& path, std::vector<std::string>& out, std::string& error);

// A string list the game cannot do without while data assets of a type are loaded (the name
// tables of customer profiles), checked by Engine::Boot with the rest of the data so that a
// broken one stops the start instead of showing up mid-level. Call at static initialisation:
//   const bool kChecked = RequireStringList("names/x.json", &CustomerProfile::StaticType);
bool RequireStringList(const char* pathBelowData, TypeInfoFn neededBy);
// Every required list: readable, an array of non-empty strings, not empty. One message each.
bool CheckRequiredStringLists(const std::string& dataDir, std::vector<std::string>& errors);

}  // namespace openhouse
