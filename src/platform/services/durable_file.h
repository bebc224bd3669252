// Files that survive a crash or a power cut: replaced whole, never left half-written.
//
//   std::string why;
//   if (!WriteFileDurably(dir + "/settings.json", text, why)) Log::Error("... " + why);
//
// The text goes to "<path>.tmp", is flushed to the disk (fsync), then renamed over path, and
// the folder is flushed too, so after a crash the file holds either the old text or the new.
// POSIX file calls; not for files larger than fit in memory.
#pragma once

#include <string>

namespace openhouse {

// False with `why` (the system's reason) when anything failed; path is then as it was.
bool WriteFileDurably(const std::string& path, const std::string& text, std::string& why);

}  // namespace openhouse
