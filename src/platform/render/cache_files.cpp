// Cache files: temporary, rename, and one sync of their file system at the end.
#include "platform/render/cache_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace openhouse {

namespace fs = std::filesystem;

namespace {

// Writes each file to a temporary beside its target and renames it into place, then syncs once for
// the batch. One file's failure does not stop the others; it only lowers the count and may set the
// message.
bool WriteWhole(const CacheFile& file, std::string& why) {
    std::error_code ec;
    const fs::path folder = fs::path(file.path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) {
        why = folder.string() + ": " + ec.message();
        return false;
    }
    const std::string tmp = file.path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = file.path + ": " + std::strerror(errno);
        return false;
    }
    size_t off = 0;
    while (off < file.bytes.size()) {
        const ssize_t n = ::write(fd, file.bytes.data() + off, file.bytes.size() - off);
        // A signal stopped the call before it wrote anything, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            why = file.path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        off += static_cast<size_t>(n);
    }
    // Closing can report a late write error, so the rename runs only after it succeeds and the old
    // file stays otherwise.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), file.path.c_str()) != 0) {
        why = file.path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

size_t WriteCacheFiles(const std::vector<CacheFile>& files, std::string& why) {
    size_t written = 0;
    std::string syncAt;
    for (const CacheFile& file : files) {
        std::string fault;
        if (WriteWhole(file, fault)) {
            syncAt = file.path;
            ++written;
        } else if (why.empty()) {
            // Text already in `why` on entry also blocks this.
            why = fault;
        }
    }
    // Nothing was renamed into place, so there is nothing to sync.
    if (syncAt.empty()) return written;
    // One sync for all of them, through the folder of the last one written.
    const std::string folder = fs::path(syncAt).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
#ifdef __linux__
        ::syncfs(fd);
#else
        ::sync();
#endif
        ::close(fd);
    }
    return written;
}

}  // namespace openhouse
