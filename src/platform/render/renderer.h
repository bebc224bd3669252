// Draws a RenderFrame with OpenGL: lit low-poly primitives under a sky, then the UI.
//
//   Renderer r;  if (!r.Init(dataDir, &error)) fail(error);   // with a current GL context
//   r.Draw(frame, widthPx, heightPx);                          // every frame, before swapping
//   r.Prepare3d(&error);  r.KeepCaches();                      // once the first frame is up
//   r.SaveScreenshot("shot.png", widthPx, heightPx, &error);   // reads the frame just drawn
//
// GL 3.3 core or GLES 3.0; every call stays within GLES 3.0 on a GLES context (desktop GL
// resolves its multisampled texture with a program of its own). The 3D part is always drawn
// into a target of the renderer's own (multisampled unless told otherwise), at the render scale,
// and resolved into the window, so the window needs neither multisampling nor a depth buffer;
// the still items are kept in a twin of that target and copied back (platform/render/
// scene_pass.h). Init makes what the UI needs, Prepare3d the 3D programs, meshes, instance
// buffers and shadow maps; Draw makes the 3D targets at the frame's size. Pictures are loaded on
// first use and kept. Draw() only reads the frame and does not allocate once the scene's
// pictures and the frame's sizes have been seen. Not here: windows, contexts, swapping or input
// (see platform/window/window_loop.h).
//
// Every GL object is owned by the Renderer (by its members, down to the text atlas, the icon
// pages, the render targets, the kept still picture, the shadow maps and the instance buffers),
// made in Init, Prepare3d or when first used from what the CPU side keeps, and released only in
// Shutdown; nothing GL lives in statics or outside it, and destructors make no GL calls. That is
// what lets the window loop survive a lost context (a browser's GPU process restarting): it
// drops the whole Renderer and constructs a fresh one in the context that comes back, which
// rebuilds everything. A GL object added here follows the same rule.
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
    bool shadowRedrawn = false;       // the set's shadow map (false: the one from before held)
    bool closeShadow = false;         // the camera held still: the close-up was laid over it
    bool closeShadowRedrawn = false;  // the close-up
    bool moverShadowRedrawn = false;  // the small map around what moves
    bool stillRedrawn = false;        // the still items drawn (false: their kept picture copied)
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

    // The UI's program and fonts: enough for a frame that is all UI (the splash).
    bool Init(const std::string& dataDir, std::string* error);
    // The 3D pass's programs, shadow maps and buffers, best made once the first picture is up;
    // a frame that shows 3D before then makes them itself. False with `error` when the
    // driver cannot build them.
    bool Prepare3d(std::string* error);
    // Writes the cache files made since the last call (linked programs, text atlases) together,
    // with one sync of the disk; Draw does it from the second frame on, Shutdown at the end.
    void KeepCaches();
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
    // Whether the still items are drawn once into a kept picture and copied back each frame
    // (on unless told otherwise) or drawn whole every frame; the picture is the same.
    void SetSceneReuse(bool on);

    const RendererInfo& Info() const;
    RenderStats LastStats() const;
    // Non-fatal problems found by Init or Draw, one a line (a missing font, for instance).
    const std::string& Warnings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace openhouse
