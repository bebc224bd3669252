// Draws a RenderFrame with OpenGL: lit low-poly primitives under a sky, then the UI.
//
//   Renderer r;  if (!r.Init(dataDir, &error)) fail(error);   // with a current GL context
//   r.Draw(frame, widthPx, heightPx);                          // every frame, before swapping
//   r.SaveScreenshot("shot.png", widthPx, heightPx, &error);   // reads the frame just drawn
//
// GL 3.3 core or GLES 3.0; every call stays within GLES 3.0 on a GLES context (desktop GL
// resolves its multisampled texture with a program of its own). The 3D part is always drawn
// into a multisampled target of the renderer's own, at the render scale, and resolved into
// the window, so the window needs neither multisampling nor a depth buffer. Programs and primitive
// meshes are built in Init; pictures are loaded on first use and kept. Draw() only reads the frame
// and does not allocate once the scene's pictures and the frame's sizes have been seen. Not here:
// windows, contexts, swapping or input (see platform/window/window_loop.h).
//
// Every GL object is owned by the Renderer (by its members, down to the text atlas, the icon
// pages and the render targets), made in Init or when first used from what the CPU side keeps,
// and released only in Shutdown; nothing GL lives in statics or outside it, and destructors
// make no GL calls. That is what lets the window loop survive a lost context (a browser's GPU
// process restarting): it drops the whole Renderer and constructs a fresh one in the context
// that comes back, which rebuilds everything. A GL object added here follows the same rule.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/render_frame.h"

namespace openhouse {

// What the last Draw did with the 3D part (all 0 when the UI covered the window and the 3D
// part was not drawn).
struct RenderStats {
    int visibleItems = 0, culledItems = 0, drawCalls = 0;
    bool shadowRedrawn = false;  // false: the shadow map from before still held
};

struct RendererInfo {
    std::string glVersion, glRenderer;
    bool gles = false;
    int samples = 0;                      // multisample count of the 3D target, 0 for none
    int sceneWidth = 0, sceneHeight = 0;  // pixels of the 3D target as last drawn
    // Shader programs Init took from the program cache, and those it compiled (both 0 without
    // a cache folder, or when the driver keeps no program binaries).
    int programsLoaded = 0, programsCompiled = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(const std::string& dataDir, std::string* error);
    void Draw(const RenderFrame& frame, int widthPx, int heightPx);
    // Reads the back buffer just drawn and writes it as PNG (atomically: a temporary, then a
    // rename). Call after Draw() and before the buffers are swapped.
    bool SaveScreenshot(const std::string& path, int widthPx, int heightPx, std::string* error);
    void Shutdown();  // while the GL context is still current; Init may follow again

    // The developer overlay: a panel with `text`, drawn over everything and sized to
    // the text of the frame it is drawn in.
    void SetDeveloperOverlay(bool visible, std::string_view text);
    bool DeveloperOverlayVisible() const;

    // Where Init keeps what is costly to make at every start (the text atlas below fonts/,
    // linked shader programs below shaders/: platform/render/program_cache.h); empty, as by
    // default: nothing is kept. Takes effect at the next Init.
    void SetCacheFolder(const std::string& dir);

    // Samples of the 3D target: 4 unless told otherwise; below 2 it draws without
    // antialiasing. Shadows are on unless turned off. For benchmarks and weak devices.
    void SetMultisampling(int samples);
    // The 3D target's share of the window per side (1 unless told otherwise), stretched over
    // the window with filtering when below 1; the UI is always drawn at full resolution. The
    // window's pixels per point (drawable / window size) cap it at about 2 pixels per point.
    void SetRenderScale(float scale);
    void SetPixelDensity(float pixelsPerPoint);
    void SetShadows(bool on);

    const RendererInfo& Info() const;
    RenderStats LastStats() const;
    // Non-fatal problems found by Init or Draw, one a line (a missing font, for instance).
    const std::string& Warnings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace openhouse
