// The executable without a display it can use: which video drivers count as none, and a
// driver whose OpenGL is older than the shaders need.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace openhouse {
namespace {

constexpr const char* kNoDisplay = "no display to open a window on";
// Neither X nor Wayland reachable, whatever the test runner has.
constexpr const char* kWithoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

class Display : public ::testing::Test {
protected:
    void SetUp() override { save = testing::MakeTempDir("display-save"); }
    void TearDown() override { std::filesystem::remove_all(save); }
    std::string Args() const { return "--frames 20 --save-dir " + save; }
    std::string save;
};

TEST_F(Display, WindowlessDriversCountAsNoDisplayUnlessAskedFor) {
    struct Case {
        const char* name;
        std::string environment;
        int exitCode;
        bool saysNoDisplay;
    };
    const std::string without = kWithoutDisplay;
    const Case cases[] = {
        // SDL would fall back to its offscreen driver and run with nothing on screen.
        {"no display", without, 3, true},
        // The dummy driver has no OpenGL: no window is possible, asked for or not.
        {"dummy asked for", without + " SDL_VIDEODRIVER=dummy", 3, true},
        {"dummy asked for, a display there", "env SDL_VIDEODRIVER=dummy", 3, true},
        // Named on purpose: drawn without a screen, as asked.
        {"offscreen asked for", without + " SDL_VIDEODRIVER=offscreen", 0, false},
    };
    for (const Case& c : cases) {
        const testing::RunResult r = testing::RunOpenhouse(Args(), c.environment);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find(kNoDisplay) != std::string::npos, c.saysNoDisplay) << c.name << "\n"
                                                                                   << r.output;
    }
}

TEST_F(Display, OpenGlOlderThanTheShadersNeedIsNamedAndRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the driver is asked through a window";
    // Mesa's drivers pretend to be as old as this says.
    const testing::RunResult r = testing::RunOpenhouse(Args(), "env MESA_GL_VERSION_OVERRIDE=3.0");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("OpenGL 3.3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("OpenGL 3.0"), std::string::npos) << r.output;  // what it offers
    EXPECT_EQ(r.output.find(kNoDisplay), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no display found"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace openhouse
