// Reading small JSON files safely: authored data and the save folder's files.
//
//   std::string text, why;
//   if (!ReadRegularFile(path, kMaxDataFileBytes, text, why) || !CheckJsonText(text, why))
//       report(path + ": " + why);
//   auto j = Json::parse(text, nullptr, false);  // cannot fail once checked
//
// ReadRegularFile opens only regular files (following links): a FIFO, a device or a folder
// is refused at once instead of blocking or reading without end, and a file past the limit is
// refused instead of filling memory. CheckJsonText runs the parser without building anything
// and without exceptions: syntax faults, numbers a double cannot hold and nesting deeper than
// kMaxJsonDepth are reported with their line and column, before any recursive code sees the
// text. Neither keeps anything; main thread or any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace openhouse {

constexpr size_t kMaxDataFileBytes = size_t{64} << 20;  // 64 MiB: far past any authored file
// The longest string authored data may hold, in bytes (UTF-8): twelve times the longest line
// the game shows; past it a name or a line could only slow every layout down.
constexpr size_t kMaxTextBytes = 1000;
constexpr int kMaxJsonDepth = 64;  // arrays and objects inside each other; data uses under 10

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why);
// `why` reads "malformed JSON at line L, column C: <what>" or "JSON nested deeper than ...".
// With `duplicateKeys`, the JSON pointers of keys given twice in one object are added to it
// (the parser would silently keep the last one).
bool CheckJsonText(const std::string& text, std::string& why,
                   std::vector<std::string>* duplicateKeys = nullptr);

}  // namespace openhouse
