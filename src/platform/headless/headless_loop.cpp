// Headless frames: input, step, end of frame.
#include "platform/headless/headless_loop.h"

#include "platform/services/input.h"

namespace openhouse {

// Steps a host by a constant 1/60 s with no clock, so 600 frames make ten seconds of game time.
void StepHeadlessFrame(FrameHost& host) {
    host.BeforeInput();
    Input::BeginFrame();
    host.Step(kHeadlessFrameSeconds);
    host.EndOfFrame();
}

int64_t RunHeadless(FrameHost& host, const LoopOptions& options) {
    host.SetSafeInsets(options.safeInsets);
    int64_t frames = 0;
    // A host that already wants to quit gets no frame.
    while (!host.WantsQuit() && (options.maxFrames < 0 || frames < options.maxFrames)) {
        StepHeadlessFrame(host);
        ++frames;
    }
    return frames;
}

}  // namespace openhouse
