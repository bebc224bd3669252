// The audio service's output on SDL2: a device that pulls Audio::Mix from SDL's audio thread.
//
//   SdlAudioOutput out;            // beside the window loop, for as long as it runs
//   Audio::AttachOutput(&out);     // the device opens when something is first to be heard
//   ...  Audio::AttachOutput(nullptr);   // before `out` goes away
//
// Mono float at Audio::kSampleRate; SDL converts to what the device wants. A machine without
// a sound device (a CI box) fails Open, and the game plays on silently.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/audio.h"

namespace openhouse {

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool Open(std::string* error) override;
    void SetPaused(bool paused) override;

private:
    uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 while closed
};

}  // namespace openhouse
