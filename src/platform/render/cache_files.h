// Files the renderer keeps between starts only to start faster (linked programs, the text
// atlas), written together: each replaced whole, then their file system synced once.
//
//   std::vector<CacheFile> files = {{dir + "/a.bin", bytes}, ...};
//   std::string why;
//   if (WriteCacheFiles(files, why) < files.size()) warn(why);   // the first fault
//
// A cache file is not precious: its reader checks it whole and rebuilds what it held when it is
// missing, short or damaged. So no file waits for the disk on its own (one sync for them all,
// after the last), and a crash before that sync leaves, at worst, a file that is rebuilt. Each
// goes through "<path>.tmp" and a rename, so a reader never sees one half written. Folders are
// made as needed. POSIX; not for the browser, which keeps no cache files.
#pragma once

#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <cstddef>
#include <string>
#include <vector>

namespace openhouse {

struct CacheFile {
    std::string path, bytes;
};

// How many of the files were written; `why` holds the first fault when not all were (and is
// left as it was when they were).
size_t WriteCacheFiles(const std::vector<CacheFile>& files, std::string& why);

}  // namespace openhouse
