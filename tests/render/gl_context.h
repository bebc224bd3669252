// A small window with an OpenGL 3.3 core context (or OpenGL ES 3.0, the browser's kind),
// current while it lives, for drawing tests.
//
//   GlContext gl(270, 480);   // GlContext gl(270, 480, GlContext::Es3) for ES
//   if (!gl.ok()) GTEST_SKIP() << gl.why();
//   std::vector<unsigned char> rgba = ReadBackBuffer(270, 480);   // what was just drawn
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/render/gl_api.h"

namespace openhouse {

class GlContext {
public:
    enum Kind { Core33, Es3 };
    GlContext(int w, int h, Kind kind = Core33) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why_ = SDL_GetError();
            return;
        }
        videoUp_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            kind == Es3 ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind == Es3 ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        window_ = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL);
        context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
        if (!context_)
            why_ = std::string(kind == Es3 ? "no OpenGL ES 3 context here: "
                                           : "no OpenGL 3.3 context here: ") +
                   SDL_GetError();
    }
    ~GlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& why() const { return why_; }

private:
    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string why_;
};

// The back buffer's pixels as RGBA, bottom row first.
inline std::vector<unsigned char> ReadBackBuffer(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

}  // namespace openhouse
