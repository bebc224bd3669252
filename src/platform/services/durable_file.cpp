// Whole-file replacement that a crash cannot cut in half.
#include "platform/services/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace openhouse {

namespace fs = std::filesystem;

bool WriteFileDurably(const std::string& path, const std::string& text, std::string& why) {
    // Beside the target, so that the rename stays within one file system, where it replaces the
    // old file in one step.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        // A write may take less than asked: if 4096 of 10000 bytes went out, the next round starts
        // at 4096.
        off += static_cast<size_t>(n);
    }
    // Closed whatever the flush says, so a failing disk cannot use up the descriptors.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    // The flush's errno was saved above because close may overwrite it.
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced != 0 || closed != 0) {
        why = std::strerror(synced != 0 ? synced : closed);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = fs::path(path).parent_path().string();
    // The new file is already in place here, so a folder that cannot be opened or flushed does not
    // turn the result into a failure. A bare file name has no parent, hence ".".
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace openhouse
