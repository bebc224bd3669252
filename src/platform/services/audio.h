// Sound effects and one looping music track, mixed in software for whichever output is attached.
//
//   Audio::Play("button_press");                  // data/sounds/button_press.wav (or .ogg)
//   Audio::PlayMusic("music_loop");               // loops; the same id again keeps playing
//   Audio::SetMuted(AudioChannel::Music, true);   // remembered in the settings store
//
// Sounds are the files of data/sounds/ (WAV PCM or Ogg Vorbis), read at boot (kept as 16-bit
// samples; the engine decodes them on a worker while it reads the scenes); a sound's id is
// its file name without the extension. Music may instead be a score of data/music/ (AddMusic,
// music_synth.h), synthesized by the mixer just ahead of what it plays, as a seamless loop.
// Each sound file is read whole and checked: a file that is not a
// regular one, is cut short or damaged, or lasts more than kMaxSoundSeconds stops the boot. Every
// Play of a known id is recorded (Played()) and written to the trace as a `sound` event whether or
// not anything is heard: muting silences the output, not the record, and the headless frame loop
// attaches no output at all, so tests and the bot see exactly what would have played. An output
// (the SDL one beside the window loop) is attached with AttachOutput and opened the first time
// something is to be heard; it pulls mixed samples with Mix() from its own thread, so every call
// here takes a lock that Mix() shares. Held (SetHeld) keeps everything silent: effects in flight
// stop, the music waits where it was; the game holds while the player is away. Not here: positional
// sound, streaming from disk, pitch, more than one music track.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace openhouse {

class Service;

enum class AudioChannel : int32_t { Sound = 0, Music = 1 };

// What a back-end provides. Calls come from the main thread, never under the mixer's lock.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts pulling Audio::Mix at Audio::kSampleRate, mono float. False (with why) when no
    // device can be had; the game then plays on silently.
    virtual bool Open(std::string* error) = 0;
    virtual void SetPaused(bool paused) = 0;
};

// The sounds below a folder read and decoded on a worker thread, started at construction, so
// that start-up can do other work meanwhile; Audio::Boot(read, ...) waits for it. Without
// threads (a browser build without them) the constructor does the work itself.
class SoundsRead {
public:
    explicit SoundsRead(std::string soundsDir);
    ~SoundsRead();  // waits for the worker
    SoundsRead(const SoundsRead&) = delete;
    SoundsRead& operator=(const SoundsRead&) = delete;

private:
    friend class Audio;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Audio::AddSounds in shares, so that late sounds are read over frames rather than in one:
// each Step reads and decodes the folder's next files, about `bytes` of them and at least one
// (true once none is left), and Finish adds what was read as AddSounds does, false when any
// file could not be used. Main thread; no other sounds may be added in between.
class SoundsAdd {
public:
    explicit SoundsAdd(const std::string& soundsDir);
    ~SoundsAdd();
    SoundsAdd(const SoundsAdd&) = delete;
    SoundsAdd& operator=(const SoundsAdd&) = delete;
    bool Step(size_t bytes, std::vector<std::string>& errors);
    bool Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Audio {
public:
    static constexpr int kSampleRate = 44100;  // Hz, mono
    static constexpr int kMaxVoices = 16;      // effects at once; the oldest gives way
    // The longest sound a file may hold, in seconds: three times the music loop, while a longer
    // one would cost a phone megabytes of memory a minute for nothing the game plays.
    static constexpr int kMaxSoundSeconds = 180;

    // Reads every sound below soundsDir (a missing folder means no sounds) and the mute
    // switches from the settings store (open it first). `mute` silences both channels for
    // this run without changing what is stored. False with one message per unreadable file.
    static bool Boot(const std::string& soundsDir, bool mute, std::vector<std::string>& errors);
    // The same with the sounds of a read started earlier; waits for it to end.
    static bool Boot(SoundsRead& read, bool mute, std::vector<std::string>& errors);
    // Adds the sounds below soundsDir to those read at boot, for files that arrive later (the
    // web page's late data); nothing playing stops. An id read already is a fault.
    static bool AddSounds(const std::string& soundsDir, std::vector<std::string>& errors);
    // Adds a music track for every score below musicDir (data/music/<id>.json); its id is the
    // file name without the extension, played with PlayMusic. Only the score is read now.
    // False with one message per score that cannot be used or whose id a sound already has.
    static bool AddMusic(const std::string& musicDir, std::vector<std::string>& errors);
    // The engine's: no sounds, nothing playing, no output, unmuted. Made after the settings
    // and the trace it uses.
    static std::unique_ptr<Service> MakeService();

    static bool Has(std::string_view id);
    static void Play(std::string_view id);
    static void PlayMusic(std::string_view id);
    static void StopMusic();
    static std::string CurrentMusic();  // empty when none
    static void StopAllSounds();        // effects in flight; the music goes on

    static bool Muted(AudioChannel channel);
    static void SetMuted(AudioChannel channel,
                         bool muted);  // stored under "SoundMuted"/"MusicMuted"
    static float Volume(AudioChannel channel);
    static void SetVolume(AudioChannel channel, float volume);  // clamped to [0, 1]
    static bool Held();
    static void SetHeld(bool held);

    // The ids played since boot, oldest first (the newest 1024 at most), and forgetting them.
    static const std::vector<std::string>& Played();
    static void ClearPlayed();

    // The back-end side. Attach before playing; detach (null) before the output goes away.
    static void AttachOutput(AudioOutput* output);
    // Fills `frames` samples: the sum of what plays, silent while held. Any thread.
    static void Mix(float* out, int frames);

    // Decoders, public for the tests: mono float samples resampled to kSampleRate. Ogg Vorbis
    // goes through the reference decoder (libvorbisfile), made to face malformed files.
    static bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                          std::string& error);
    static bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                          std::string& error);
};

}  // namespace openhouse
