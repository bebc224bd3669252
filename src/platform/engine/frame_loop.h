// The seam between a frame loop (headless or windowed) and the engine it drives.
//
//   class Engine : public FrameHost { ... };
//   RunHeadless(engine, options);   // fixed 1/60 s frames, nothing drawn
//   RunWindowed(engine, options);   // a window (SDL2, or the page's canvas), real time, drawn
//
// A loop owns input polling, the clock and presenting; the host owns everything in between.
// Each frame the loop calls, in order: BeforeInput() (the player bot injects its input there),
// Input::BeginFrame(), Step(), BuildRenderFrame() (windowed only, every frame, drawn only when
// it looks different or input arrived), then EndOfFrame().
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/quality.h"

#include "platform/scene/render_frame.h"

namespace openhouse {

class FrameHost {
public:
    virtual ~FrameHost() = default;
    virtual void BeforeInput() {}
    // The window's edges the interface keeps clear of (window pixels), from this frame on.
    virtual void SetSafeInsets(const SafeInsets& /*insets*/) {}
    // Fixed steps, Start, Update, routines and delayed calls, animators, camera brain.
    virtual void Step(float realDeltaSeconds) = 0;
    // Cameras, lights, meshes and UI of the frame just stepped, laid out for this canvas.
    virtual void BuildRenderFrame(RenderFrame& frame, Vec2 windowPixels) = 0;
    // End-of-frame routines, deferred destruction, scene loads that finished.
    virtual void EndOfFrame() = 0;
    virtual bool WantsQuit() const = 0;
    virtual int64_t FrameCount() const = 0;
    // Lines for the developer overlay (F1): level state, canvas, live camera, picked object.
    virtual std::string DebugSummary() const { return {}; }
    // The overlay is open and the pointer went down here: pick what is under it.
    virtual void DebugPick(Vec2 /*windowPos*/) {}
};

// What a windowed run did with its frames: drawn and presented, or kept (nothing on screen
// would have changed, so the picture stayed and nothing was drawn); `asked`: frames that had to
// be drawn whatever they looked like (input arrived, or the window was resized or uncovered).
struct DrawTally {
    int64_t drawn = 0, kept = 0, asked = 0;
};

struct LoopOptions {
    int64_t maxFrames = -1;      // stop after this many frames; -1 runs until quit
    std::string screenshotPath;  // windowed: save frame maxFrames as PNG, then stop
    int windowWidth = 540, windowHeight = 960;
    // Insets to keep clear as if the window had a notch (window points; a headless run's points
    // are its pixels), added to the window's own: tests and screenshots of a phone's screen.
    SafeInsets safeInsets;
    std::string dataDir;     // fonts and pictures are found below it
    std::string cacheDir;    // windowed: what the renderer keeps between starts; empty: nothing
    bool fixedStep = false;  // windowed: step 1/60 s per frame whatever the clock says
    // Windowed: tell AppFocus when the window loses focus or is minimised. Off for scripted
    // runs (the bot, screenshots, tests), whose windows share a display with other windows.
    bool followFocus = false;
    // Windowed: the 3D picture's quality; auto follows the frame times, except in fixed-step
    // runs, which keep high so their frames match anywhere.
    QualityChoice quality = QualityChoice::Auto;
    // Windowed: when set, kept up to date with the run's drawn and kept frames.
    DrawTally* tally = nullptr;
};

}  // namespace openhouse
