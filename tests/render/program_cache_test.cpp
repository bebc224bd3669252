// Linked programs kept between starts: a second start loads what the first compiled and draws
// the same picture; a file from another driver, a damaged file or one the driver refuses is
// compiled anew and replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/gl_shader.h"
#include "platform/render/program_cache.h"
#include "platform/render/renderer.h"
#include "render/gl_context.h"
#include "render/harness_scene.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

const char* const kVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "void main() { gl_Position = vec4(aPos, 1.0); }\n";
const char* const kFragment =
    "uniform vec4 uTint;\nout vec4 outColor;\n"
    "void main() { outColor = uTint; }\n";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int FilesIn(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

// A program that linked and still knows its uniform.
void ExpectUsable(GLuint program) {
    ASSERT_NE(program, 0u);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    EXPECT_GE(glGetUniformLocation(program, "uTint"), 0);
    glDeleteProgram(program);
}

struct Built {
    ProgramCache::Counts counts;
    std::string writeProblem;
};
// One start: a fresh cache over `folder` for `driver`, building the test program once.
Built Start(const std::string& folder, const std::string& driver) {
    ProgramCache cache;
    cache.Open(folder, driver);
    ProgramCacheScope use(cache);
    std::string error;
    GLuint program = BuildProgram(kVertex, kFragment, &error);
    EXPECT_EQ(error, "");
    ExpectUsable(program);
    cache.WritePending();
    return {cache.counts(), cache.WriteProblem()};
}

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl_.ok()) GTEST_SKIP() << gl_.why();
        ProgramCache probe;
        probe.Open(folder_, "probe");
        if (!probe.On()) GTEST_SKIP() << "this driver keeps no program binaries";
        file_ = probe.FileFor(kVertex, kFragment);
    }
    void TearDown() override { fs::remove_all(root_); }

    GlContext gl_{64, 64};
    std::string root_ = testing::MakeTempDir("programs");
    std::string folder_ = root_ + "/cache/shaders";
    std::string file_;
};

TEST_F(ProgramCacheTest, ASecondStartLoadsWhatTheFirstCompiled) {
    Built first = Start(folder_, "driver A");
    EXPECT_EQ(first.counts.compiled, 1);
    EXPECT_EQ(first.counts.stored, 1);
    EXPECT_EQ(first.writeProblem, "");
    ASSERT_TRUE(fs::is_regular_file(file_));
    Built second = Start(folder_, "driver A");
    EXPECT_EQ(second.counts.loaded, 1);
    EXPECT_EQ(second.counts.compiled, 0);
    EXPECT_EQ(second.counts.stored, 0);
}

TEST_F(ProgramCacheTest, AnotherDriversFileIsCompiledAnewAndReplaced) {
    Start(folder_, "driver A");
    Built updated = Start(folder_, "driver A, updated");
    EXPECT_EQ(updated.counts.loaded, 0);
    EXPECT_EQ(updated.counts.compiled, 1);
    EXPECT_EQ(updated.counts.stored, 1);
    EXPECT_EQ(Start(folder_, "driver A, updated").counts.loaded, 1);
    EXPECT_EQ(Start(folder_, "driver A").counts.loaded, 0);
}

TEST_F(ProgramCacheTest, ADamagedOrRefusedFileIsCompiledAnewAndReplaced) {
    Start(folder_, "driver A");
    const std::string good = ReadAll(file_);
    ASSERT_GT(good.size(), 64u);
    // The binary's format sits after the magic, the texts' hash and the driver's name.
    const size_t formatAt = 8 + 8 + 4 + std::strlen("driver A");
    struct Case {
        const char* what;
        std::string text;
    };
    std::string flipped = good, refused = good;
    flipped[good.size() - 5] ^= 0x40;
    const uint32_t noFormat = 0x7fff0001;
    std::memcpy(&refused[formatAt], &noFormat, sizeof noFormat);
    for (const Case& c : {Case{"empty", ""}, Case{"cut short", good.substr(0, good.size() / 2)},
                          Case{"one bit flipped", flipped}, Case{"longer than it says", good + "x"},
                          Case{"another file's start", "OHPROGB1" + std::string(40, '\xff')},
                          Case{"a format the driver refuses", refused}}) {
        SCOPED_TRACE(c.what);
        WriteAll(file_, c.text);
        Built again = Start(folder_, "driver A");
        EXPECT_EQ(again.counts.loaded, 0);
        EXPECT_EQ(again.counts.compiled, 1);
        EXPECT_EQ(again.counts.stored, 1);
        EXPECT_EQ(Start(folder_, "driver A").counts.loaded, 1);
    }
}

TEST_F(ProgramCacheTest, AFolderThatCannotBeWrittenStillBuildsAndSaysWhy) {
    fs::create_directories(fs::path(folder_).parent_path());
    WriteAll(folder_, "a file where the folder should be");
    Built built = Start(folder_, "driver A");
    EXPECT_EQ(built.counts.compiled, 1);
    EXPECT_EQ(built.counts.stored, 0);
    EXPECT_NE(built.writeProblem, "");
}

// The renderer's whole set of programs: the second start compiles none of them and draws the
// same picture as the first.
TEST_F(ProgramCacheTest, TheRendererStartsWarmAndDrawsTheSamePicture) {
    const int w = 64, h = 64;
    harness::HarnessHost host;
    RenderFrame frame;
    host.Step(0);
    host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
    std::vector<unsigned char> pictures[2];
    int loaded[2] = {}, compiled[2] = {};
    for (int run = 0; run < 2; ++run) {
        Renderer renderer;
        renderer.SetCacheFolder(root_ + "/cache");
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        renderer.Draw(frame, w, h);
        pictures[run] = ReadBackBuffer(w, h);
        loaded[run] = renderer.Info().programsLoaded;
        compiled[run] = renderer.Info().programsCompiled;
        if (run == 0) {
            // The first frame is not held up by the disk: the files follow on the next one.
            EXPECT_EQ(FilesIn(folder_), 0);
            renderer.Draw(frame, w, h);
            EXPECT_EQ(FilesIn(folder_), compiled[0]);
        }
        renderer.Shutdown();
    }
    EXPECT_EQ(loaded[0], 0);
    EXPECT_GT(compiled[0], 3);  // the scene's, the sky's, the shadow's, the UI's, ...
    EXPECT_EQ(loaded[1], compiled[0]);
    EXPECT_EQ(compiled[1], 0);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
}  // namespace openhouse
