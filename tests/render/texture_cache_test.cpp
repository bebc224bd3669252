// Pictures for materials and UI images: read once per path, and one that cannot be read is
// said once in the log, with its path, and drawn plain.
#include "platform/render/texture_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "render/gl_context.h"

namespace openhouse {
namespace {

TEST(TextureCache, APictureThatCannotBeReadIsLoggedOnceAndDrawnPlain) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: textures need a GL context";
    GlContext gl(16, 16);
    if (!gl.ok()) GTEST_SKIP() << gl.why();
    Log::SetQuiet(true);
    std::vector<std::string> errors;
    auto sink = Log::AddSink([&errors](LogLevel l, const std::string& m) {
        if (l == LogLevel::Error) errors.push_back(m);
    });
    TextureCache cache;
    cache.SetRoot(OPENHOUSE_SOURCE_DIR "/data");
    const GLuint white = cache.White().id;
    EXPECT_EQ(cache.Get("pictures/missing.png").id, white);
    EXPECT_EQ(cache.Get("pictures/missing.png").id, white);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(OPENHOUSE_SOURCE_DIR "/data/pictures/missing.png"), std::string::npos)
        << errors[0];

    const GpuTexture& sofa = cache.Get("pictures/design/blue_sofa.png");
    EXPECT_NE(sofa.id, white);
    EXPECT_GT(sofa.width, 1);
    EXPECT_EQ(errors.size(), 1u);
    cache.Clear();
}

}  // namespace
}  // namespace openhouse
