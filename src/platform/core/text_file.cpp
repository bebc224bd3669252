// Whole-file reads with stdio.
#include "platform/core/text_file.h"

#include <cstdio>

namespace openhouse {

// Appends the file to `out` in 16 KB chunks, byte for byte, and checks for a read error before
// closing, since fread returns 0 both at the end and on failure.
bool ReadTextFile(const std::string& path, std::string& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace openhouse
