// SDL2 audio device for the software mixer.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

namespace openhouse {
namespace {

constexpr int kDeviceFrames = 1024;  // about 23 ms a callback at 44.1 kHz

// SDL's audio, once started, stays up until the process ends, as the video does: stopping it
// waits for its device watcher (with ALSA up to 100 ms, on every exit), and a later window's
// output would only start it again.
bool g_audioKept = false;

void Pull(void*, Uint8* stream, int bytes) {
    Audio::Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
    // Closed here, so the device's thread stops pulling Audio::Mix before the mixer goes away.
    if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlAudioOutput::Open(std::string* error) {
    if (device_) return true;
    if (!g_audioKept) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        g_audioKept = true;
    }
    SDL_AudioSpec want{};
    want.freq = Audio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kDeviceFrames;
    want.callback = &Pull;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!device_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::SetPaused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace openhouse
