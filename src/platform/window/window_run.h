// The windowed frame loop over a WindowBackend, written once for the desktop and the browser.
//
//   WindowRun run(window, host, options, &error);
//   if (int failed = run.Open()) return failed;   // error says why
//   while (run.Frame()) {}                           // the browser calls Frame per animation frame
//   run.Shutdown();
//   return run.Status();
//
// Each frame: host.BeforeInput(), the window's events into Input, Input::BeginFrame(),
// host.Step(real seconds, at most 0.1; 1/60 s with options.fixedStep), host.BuildRenderFrame()
// at the drawable size (as of this frame's events), draw, host.EndOfFrame(), present. The
// rest of what a windowed run promises is in window_loop.h, its public face.
#pragma once

#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <memory>
#include <string>

#include "platform/engine/frame_loop.h"
#include "platform/window/window_backend.h"

namespace openhouse {

class WindowRun {
public:
    WindowRun(WindowBackend& window, FrameHost& host, const LoopOptions& options,
              std::string* error);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // 0 when the window is up and drawing, else non-zero with the error set.
    int Open();
    // One frame; false once the loop is over (quit, the frame limit, a failed screenshot).
    bool Frame();
    // Releases the renderer's GL objects while the context still lives.
    void Shutdown();
    // The GL context was taken away (a browser's webglcontextlost): the renderer goes, and
    // frames run on without drawing. Restored (webglcontextrestored): a fresh renderer is
    // built in the context as it came back and the next frame draws; false when it could not
    // be (said on stderr), and frames go on without drawing until the next restore.
    void ContextLost();
    bool ContextRestored();
    // 0 for a clean end, non-zero with the error set when a frame failed.
    int Status() const;
    // No frame has run yet.
    bool BeforeFirstFrame() const;

    struct State;

private:
    std::unique_ptr<State> s_;
};

}  // namespace openhouse
