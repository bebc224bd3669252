// A whole file read into memory, without iostreams (the web build leaves their locale
// machinery out of its download).
//
//   std::string text;
//   if (!ReadTextFile(path, text)) report(path + ": cannot be read");
#pragma once

#include <string>

namespace openhouse {

// False when the file cannot be opened or a read fails part-way; `out` then holds nothing.
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace openhouse
