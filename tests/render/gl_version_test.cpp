// The context versions the shaders accept, and the message naming what the driver gave.
#include "platform/render/gl_version.h"

#include <gtest/gtest.h>

namespace openhouse {
namespace {

// Feeds a table of driver versions to GlContextProblem, whose empty answer means the context will
// do and whose text otherwise explains the refusal.
TEST(GlContext, ShadersNeedDesktop33OrEs30) {
    struct Case {
        bool gles;
        // Major times ten plus minor, so 3.3 is 33. The same 30 fails on desktop and passes on ES:
        // the flag picks the minimum.
        int version;
        const char* text;
        bool enough;
    };
    const Case cases[] = {
        {false, 30, "3.0 Mesa 22.3.6", false},
        {false, 32, "3.2 Mesa 22.3.6", false},
        {false, 33, "3.3 (Core Profile) Mesa 22.3.6", true},
        {false, 46, "4.6 NVIDIA", true},
        {true, 20, "OpenGL ES 2.0 Mesa", false},
        {true, 30, "OpenGL ES 3.0 Mesa", true},
    };
    for (const Case& c : cases) {
        const std::string why = GlContextProblem(c.gles, c.version, c.text, "llvmpipe");
        EXPECT_EQ(why.empty(), c.enough) << c.text << ": " << why;
        if (c.enough) continue;
        // A refusal names the version needed, the driver's own text and the renderer.
        EXPECT_NE(why.find(c.gles ? "OpenGL ES 3.0" : "OpenGL 3.3"), std::string::npos) << why;
        EXPECT_NE(why.find(c.text), std::string::npos) << why;
        EXPECT_NE(why.find("llvmpipe"), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace openhouse
