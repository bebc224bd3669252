// The quality level changed while the game runs: the 3D target follows the new multisampling
// level on the next frame, down and back up.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/render/renderer.h"
#include "platform/services/quality.h"
#include "render/harness_scene.h"

namespace openhouse {
namespace {

TEST(QualitySwitch, TheNextFrameDrawsAtTheNewSampleCount) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    const int w = 270, h = 480;
    SDL_Window* window = SDL_CreateWindow("quality", 0, 0, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no OpenGL 3.3 context here: " << SDL_GetError();
    }
    {
        Renderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.Init(OPENHOUSE_SOURCE_DIR "/data", &error)) << error;
        harness::HarnessHost host;
        RenderFrame frame;
        host.Step(0);
        host.BuildRenderFrame(frame, {static_cast<float>(w), static_cast<float>(h)});
        for (QualityLevel level : {QualityLevel::High, QualityLevel::Medium, QualityLevel::Low,
                                   QualityLevel::Medium, QualityLevel::High}) {
            SCOPED_TRACE(QualityLevelName(level));
            renderer.SetMultisampling(SamplesFor(level));
            renderer.Draw(frame, w, h);
            EXPECT_EQ(renderer.Info().samples, SamplesFor(level));
        }
        renderer.Shutdown();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace openhouse
