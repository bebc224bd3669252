// Shared pieces of the window benchmarks: the clock, a median, the bare SDL window that only
// clears and presents (the floor every start-up figure is compared with), and one game frame
// drawn into it and waited for.
#pragma once

#include <SDL2/SDL.h>
#include "platform/engine/engine.h"
#include "platform/render/gl_api.h"
#include "platform/render/renderer.h"
#include "platform/scene/render_frame.h"
#include "platform/services/input.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace openhouse::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A plain window and context, as the game opens one: no multisampling, no depth buffer.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool Open(int w, int h) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context) SDL_GL_SetSwapInterval(0);  // measure drawing, not the display's rate
        return context != nullptr;
    }
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Milliseconds from nothing to a bare 540 x 960 window's first presented frame; < 0 without
// a display.
inline double BareWindowFirstFrameMs() {
    const Clock::time_point t0 = Clock::now();
    Window win;
    if (!win.Open(540, 960)) return -1;
    glClearColor(0.5f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(win.window);
    glFinish();
    return MsSince(t0);
}

// One frame of the game at 540 x 960 as the window loop makes it: input, the step, the frame
// built and drawn, presented, and waited for, so its time is the whole frame's.
inline void PlayAndPresentFrame(Engine& engine, Renderer& renderer, RenderFrame& frame,
                                const Window& win) {
    engine.BeforeInput();
    Input::BeginFrame();
    engine.Step(1.0f / 60.0f);
    engine.BuildRenderFrame(frame, Vec2{540, 960});
    renderer.Draw(frame, 540, 960);
    engine.EndOfFrame();
    SDL_GL_SwapWindow(win.window);
    glFinish();
}

}  // namespace openhouse::bench
