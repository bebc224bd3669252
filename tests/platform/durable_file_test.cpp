// Whole-file replacement: the old text or the new one, and nothing held open after a failure.
#include "platform/services/durable_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// The descriptor the next open() would get: the lowest one free.
int LowestFreeDescriptor() {
    const int fd = ::dup(0);
    ::close(fd);
    return fd;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(DurableFile, AFailedFlushLeavesTheOldTextAndNoDescriptorOpen) {
    const testing::ScopedTempDir dir("durable");
    const fs::path file = fs::path(dir.path()) / "settings.json";
    std::ofstream(file) << "old";
    // A device takes the write but cannot be flushed to a disk: fsync fails on it.
    fs::create_symlink("/dev/null", file.string() + ".tmp");
    const int before = LowestFreeDescriptor();
    std::string why;
    EXPECT_FALSE(WriteFileDurably(file.string(), "new", why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(LowestFreeDescriptor(), before) << "the temporary file's descriptor is still open";
    EXPECT_EQ(ReadAll(file), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".tmp")));

    EXPECT_TRUE(WriteFileDurably(file.string(), "new", why)) << why;
    EXPECT_EQ(ReadAll(file), "new");
}

}  // namespace
}  // namespace openhouse
