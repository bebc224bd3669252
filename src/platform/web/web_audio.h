// The audio service's output in a browser: a Web Audio context whose script node pulls
// Audio::Mix between the game's frames (the page has one thread).
//
//   WebAudioOutput out;            // beside the window loop, for as long as it runs
//   out.Listen();                  // as the window opens
//   Audio::AttachOutput(&out);     // the mixer plays when something is first to be heard
//
// Browsers start audio suspended until the player touches the page or presses a key; the
// first such touch starts it, inside the touch's own handler (iOS insists). A hidden page is
// silent. A browser without Web Audio fails Open, and the game plays on silently.
#pragma once

#include <string>
#include <vector>

#include "platform/services/audio.h"

namespace openhouse {

class WebAudioOutput final : public AudioOutput {
public:
    WebAudioOutput() = default;
    ~WebAudioOutput() override;
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    // Prepares the page's sound to start at the player's first touch or key; call once the
    // page is up (the window does, as it opens).
    void Listen();
    bool Open(std::string* error) override;
    void SetPaused(bool paused) override;

private:
    std::vector<float> block_;  // what one pull of Audio::Mix fills, read by the page's script
    bool open_ = false;
};

}  // namespace openhouse
