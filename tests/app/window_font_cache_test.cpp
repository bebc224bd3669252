// The windowed game keeps its text atlas in the save folder: a later start reads the file
// instead of rasterising the font again, and draws the same picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/engine_fixture.h"
#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file's identity: a rewrite goes through a temporary and a rename, so it changes.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class WindowFontCache : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the windowed game needs one";
        dir = testing::MakeTempDir("font-cache");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    void Shoot(const std::string& save, const std::string& png) {
        const std::string log = dir + "/log.txt";
        ASSERT_EQ(testing::RunOpenhouseLogged(
                      "--screenshot " + png + " --frames 60 --seed 5 --save-dir " + save, log),
                  0)
            << ReadBytes(log);
    }
    std::string dir;
};

TEST_F(WindowFontCache, ALaterStartDrawsTheSameFromTheFileTheFirstWrote) {
    Shoot(dir + "/first", dir + "/first.png");
    const std::string written = dir + "/first/cache/fonts/text-4.atlas";
    ASSERT_TRUE(fs::exists(written)) << "no atlas cached in the save folder";

    // A fresh save folder that holds only the cache: the same start, with the atlas kept.
    fs::create_directories(dir + "/later/cache");
    fs::copy(dir + "/first/cache", dir + "/later/cache", fs::copy_options::recursive);
    const std::string kept = dir + "/later/cache/fonts/text-4.atlas";
    const ino_t before = Inode(kept);
    ASSERT_NE(before, 0u);
    Shoot(dir + "/later", dir + "/later.png");
    EXPECT_EQ(Inode(kept), before) << "the cached atlas was built and written again";
    const std::string first = ReadBytes(dir + "/first.png");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == ReadBytes(dir + "/later.png")) << "the cached atlas draws differently";
}

}  // namespace
}  // namespace openhouse
