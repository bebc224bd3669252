// The sound library, the software mixer and the record of what played.
#include "platform/services/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {

constexpr size_t kPlayedKept = 1024;
const char* const kMuteKeys[2] = {"SoundMuted", "MusicMuted"};

// Samples are kept as 16-bit: half the memory of floats (the music alone is megabytes), and
// no loss the ear can tell at these levels.
using Samples = std::vector<int16_t>;
constexpr float kSampleScale = 1.0f / 32768.0f;

struct Voice {
    const Samples* samples = nullptr;
    size_t position = 0;
};

struct State {
    std::mutex lock;  // everything below; Mix() runs on the output's thread
    std::map<std::string, Samples, std::less<>> sounds;
    Voice voices[Audio::kMaxVoices];
    int nextVoice = 0;
    Voice music;
    std::string musicId;
    bool muted[2] = {false, false};
    float volume[2] = {1.0f, 1.0f};
    bool held = false;
    AudioOutput* output = nullptr;
    bool outputOpen = false;
    bool outputFailed = false;
    std::vector<std::string> played;
    std::set<std::string, std::less<>> reportedUnknown;
};

State& S() {
    static State s;
    return s;
}

// A value read under the lock.
template <class F>
auto Read(F read) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return read(static_cast<const State&>(s));
}

// The caller holds the lock.
void StopEffects(State& s) {
    for (Voice& v : s.voices) v = Voice{};
}

int Index(AudioChannel c) {
    return c == AudioChannel::Music ? 1 : 0;
}

// Whether anything could be heard now, which is when an output is worth opening.
bool Audible(const State& s) {
    return !s.held && (!s.muted[0] || (!s.muted[1] && !s.musicId.empty()));
}

// Opens the attached output the first time something is to be heard. Called without the lock
// held: a device may start pulling Mix() (which takes it) before Open returns.
void OpenOutputIfNeeded() {
    State& s = S();
    AudioOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.output || s.outputOpen || s.outputFailed || !Audible(s)) return;
        s.outputOpen = true;  // first, so a nested call does not open it twice
        output = s.output;
    }
    std::string error;
    if (output->Open(&error)) return;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.outputOpen = false;
        s.outputFailed = true;
    }
    Log::Info("Audio: no sound device (" + error + "); the game plays on silently");
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Mono samples at `rate` linearly resampled to the mix rate, into `out` (float or 16-bit).
template <class T>
void ToMixRate(std::vector<T>&& mono, int rate, std::vector<T>& out) {
    const size_t frames = mono.size();
    if (rate == Audio::kSampleRate || frames == 0) {
        out = std::move(mono);
        return;
    }
    const double step = static_cast<double>(rate) / Audio::kSampleRate;
    const size_t n = static_cast<size_t>(static_cast<double>(frames) / step);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(i) * step;
        const size_t a = std::min(static_cast<size_t>(at), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const float t = static_cast<float>(at - static_cast<double>(a));
        const float v = static_cast<float>(mono[a]) +
                        (static_cast<float>(mono[b]) - static_cast<float>(mono[a])) * t;
        if constexpr (std::is_integral_v<T>)
            out[i] = static_cast<T>(std::lround(v));
        else
            out[i] = v;
    }
}

// Interleaved samples with their channels averaged to mono, at the mix rate.
void ToMono(const std::vector<float>& interleaved, int channels, int rate,
            std::vector<float>& out) {
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
        mono[i] = sum / static_cast<float>(channels);
    }
    ToMixRate(std::move(mono), rate, out);
}

// Through the plain file reader: iostreams cost the web build about 30 KB of its download.
bool ReadBytes(const fs::path& path, std::vector<uint8_t>& out) {
    std::string text, why;
    if (!ReadRegularFile(path.string(), kMaxDataFileBytes, text, why)) return false;
    out.assign(text.begin(), text.end());
    return true;
}

void Record(State& s, std::string_view id) {
    if (s.played.size() >= kPlayedKept)
        s.played.erase(s.played.begin(), s.played.begin() + kPlayedKept / 2);
    s.played.emplace_back(id);
}

void ReportUnknown(State& s, std::string_view id) {
    if (s.reportedUnknown.count(id)) return;
    s.reportedUnknown.emplace(id);
    Log::Error("Audio: no sound '" + std::string(id) + "' in data/sounds");
}

}  // namespace

bool Audio::DecodeWav(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                      std::string& error) {
    samples.clear();
    const uint8_t* b = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = U32(b + at + 4);
        const size_t body = at + 8;
        if (size > n - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(b + at, "fmt ", 4) == 0 && size >= 16) {
            format = U16(b + body);
            channels = U16(b + body + 2);
            rate = static_cast<int>(U32(b + body + 4));
            bits = U16(b + body + 14);
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            data = b + body;
            dataSize = size;
        }
        at = body + size + (size & 1);
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16);
    const bool floats = format == 3 && bits == 32;
    if (!pcm && !floats) {
        error = "expected 8- or 16-bit PCM or 32-bit float samples";
        return false;
    }
    if (channels < 1 || channels > 8 || rate < 4000 || rate > 192000) {
        error = "expected 1 to 8 channels at 4000 to 192000 Hz";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    const size_t width = static_cast<size_t>(bits / 8);
    const size_t count =
        dataSize / width / static_cast<size_t>(channels) * static_cast<size_t>(channels);
    std::vector<float> interleaved(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * width;
        if (bits == 8) {
            interleaved[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            interleaved[i] = static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
        } else {
            uint32_t u = U32(p);
            float f;
            std::memcpy(&f, &u, sizeof f);
            interleaved[i] = f;
        }
    }
    ToMono(interleaved, channels, rate, samples);
    return true;
}

namespace {

int16_t ToSample16(float v) {
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
}

// Ogg Vorbis straight to mono 16-bit at the mix rate, a block at a time: the whole stream is
// never held interleaved or as floats, which for the music was several times its final size.
bool DecodeOggMono16(const std::vector<uint8_t>& bytes, Samples& out, std::string& error) {
    out.clear();
    int fault = 0;
    stb_vorbis* v =
        bytes.empty()
            ? nullptr
            : stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &fault, nullptr);
    const stb_vorbis_info info = v ? stb_vorbis_get_info(v) : stb_vorbis_info{};
    if (!v || info.channels < 1 || info.sample_rate < 4000) {
        if (v) stb_vorbis_close(v);
        error = "not an Ogg Vorbis stream this decoder can read";
        return false;
    }
    const int channels = info.channels;
    const int rate = static_cast<int>(info.sample_rate);
    Samples mono;
    const unsigned length = stb_vorbis_stream_length_in_samples(v);
    // The length is the file's own claim: trusted for reserving only up to ten minutes.
    if (length > 0 && length <= static_cast<unsigned>(rate) * 600u) mono.reserve(length);
    constexpr int kBlockFrames = 4096;
    std::vector<short> block(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels));
    for (;;) {
        const int frames = stb_vorbis_get_samples_short_interleaved(v, channels, block.data(),
                                                                    static_cast<int>(block.size()));
        if (frames <= 0) break;
        for (int i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += block[static_cast<size_t>(i * channels + c)];
            mono.push_back(static_cast<int16_t>(sum / channels));
        }
    }
    stb_vorbis_close(v);
    ToMixRate(std::move(mono), rate, out);
    return true;
}

}  // namespace

bool Audio::DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                      std::string& error) {
    samples.clear();
    Samples decoded;
    if (!DecodeOggMono16(bytes, decoded, error)) return false;
    samples.resize(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        samples[i] = static_cast<float>(decoded[i]) * kSampleScale;
    return true;
}

namespace {

using SoundMap = std::map<std::string, Samples, std::less<>>;

bool DecodeWav16(const std::vector<uint8_t>& bytes, Samples& out, std::string& error) {
    std::vector<float> samples;
    if (!Audio::DecodeWav(bytes, samples, error)) return false;
    out.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = ToSample16(samples[i]);
    return true;
}

// The sound files below soundsDir, in the order they are read.
std::vector<fs::path> SoundFiles(const std::string& soundsDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(soundsDir, ec)) {
        for (auto it = fs::directory_iterator(soundsDir, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
        std::sort(files.begin(), files.end());
    }
    return files;
}

// One sound file into `loaded`; an id already in `known` or `loaded` is a fault. False with
// its message when the file cannot be used; other files are skipped.
bool ReadSound(const fs::path& f, const SoundMap& known, SoundMap& loaded,
               std::vector<std::string>& errors) {
    const std::string ext = f.extension().string();
    if (ext != ".wav" && ext != ".ogg") return true;
    const std::string label = "data/sounds/" + f.filename().string();
    const std::string id = f.stem().string();
    std::vector<uint8_t> bytes;
    Samples samples;
    std::string error;
    if (!ReadBytes(f, bytes)) {
        error = "cannot be read";
    } else if (!(ext == ".wav" ? DecodeWav16(bytes, samples, error)
                               : DecodeOggMono16(bytes, samples, error))) {
    } else if (loaded.count(id) || known.count(id)) {
        error = "a second sound with the id '" + id + "'";
    } else if (samples.empty()) {
        error = "holds no samples";
    }
    if (!error.empty()) {
        errors.push_back(label + ": " + error);
        return false;
    }
    loaded.emplace(id, std::move(samples));
    return true;
}

// Every sound file below soundsDir into `loaded`, as ReadSound. False with one message per
// file that cannot be used.
bool ReadSounds(const std::string& soundsDir, const SoundMap& known, SoundMap& loaded,
                std::vector<std::string>& errors) {
    bool ok = true;
    for (const fs::path& f : SoundFiles(soundsDir)) ok = ReadSound(f, known, loaded, errors) && ok;
    return ok;
}

// What is read is added to what plays: a map's elements stay where they are when others are
// added, so what plays is untouched.
void AddRead(SoundMap& loaded) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.sounds.merge(loaded);
}

}  // namespace

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define OPENHOUSE_SOUNDS_READ_INLINE 1
#endif

struct SoundsRead::Impl {
    std::string dir;
    SoundMap loaded;  // the worker's until it is joined
    std::vector<std::string> errors;
    bool ok = false;
    std::thread worker;
    void Run() { ok = ReadSounds(dir, SoundMap{}, loaded, errors); }
    void Wait() {
        if (worker.joinable()) worker.join();
    }
};

SoundsRead::SoundsRead(std::string soundsDir) : impl_(std::make_unique<Impl>()) {
    impl_->dir = std::move(soundsDir);
#ifdef OPENHOUSE_SOUNDS_READ_INLINE
    impl_->Run();
#else
    Impl* m = impl_.get();
    impl_->worker = std::thread([m] { m->Run(); });
#endif
}

SoundsRead::~SoundsRead() {
    impl_->Wait();
}

bool Audio::Boot(const std::string& soundsDir, bool mute, std::vector<std::string>& errors) {
    SoundsRead read(soundsDir);
    return Boot(read, mute, errors);
}

bool Audio::Boot(SoundsRead& read, bool mute, std::vector<std::string>& errors) {
    SoundsRead::Impl& r = *read.impl_;
    r.Wait();
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
    r.errors.clear();
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        // What plays points into the sounds being replaced.
        StopEffects(s);
        s.music = Voice{};
        s.musicId.clear();
        s.sounds = std::move(r.loaded);
        r.loaded.clear();
        for (int c = 0; c < 2; ++c) s.muted[c] = mute || Settings::GetInt(kMuteKeys[c], 0) != 0;
    }
    return r.ok;
}

bool Audio::AddSounds(const std::string& soundsDir, std::vector<std::string>& errors) {
    SoundMap loaded;
    // Only this thread changes the sounds, so reading them for their ids needs no lock.
    const bool ok = ReadSounds(soundsDir, S().sounds, loaded, errors);
    AddRead(loaded);
    return ok;
}

struct SoundsAdd::Impl {
    std::vector<fs::path> files;
    size_t next = 0;
    SoundMap loaded;
    bool ok = true;
};

SoundsAdd::SoundsAdd(const std::string& soundsDir) : impl_(std::make_unique<Impl>()) {
    impl_->files = SoundFiles(soundsDir);
}
SoundsAdd::~SoundsAdd() = default;

bool SoundsAdd::Step(size_t bytes, std::vector<std::string>& errors) {
    Impl& m = *impl_;
    size_t used = 0;
    while (m.next < m.files.size() && (used == 0 || used < bytes)) {
        std::error_code ec;
        const uintmax_t size = fs::file_size(m.files[m.next], ec);
        used += ec ? 1 : static_cast<size_t>(size) + 1;
        m.ok = ReadSound(m.files[m.next++], S().sounds, m.loaded, errors) && m.ok;
    }
    return m.next >= m.files.size();
}

bool SoundsAdd::Finish() {
    AddRead(impl_->loaded);
    return impl_->ok;
}

void Audio::Reset() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.sounds.clear();
    StopEffects(s);
    s.nextVoice = 0;
    s.music = Voice{};
    s.musicId.clear();
    s.muted[0] = s.muted[1] = false;
    s.volume[0] = s.volume[1] = 1.0f;
    s.held = false;
    s.output = nullptr;
    s.outputOpen = s.outputFailed = false;
    s.played.clear();
    s.reportedUnknown.clear();
}

bool Audio::Has(std::string_view id) {
    return Read([&](const State& s) { return s.sounds.find(id) != s.sounds.end(); });
}

void Audio::Play(std::string_view id) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.sounds.find(id);
        if (it == s.sounds.end()) {
            ReportUnknown(s, id);
            return;
        }
        Record(s, id);
        if (!s.held && !s.muted[0]) {
            s.voices[s.nextVoice] = Voice{&it->second, 0};
            s.nextVoice = (s.nextVoice + 1) % kMaxVoices;
        }
    }
    Trace::Write("sound", {{"id", id}});
    OpenOutputIfNeeded();
}

void Audio::PlayMusic(std::string_view id) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.musicId == id) return;
        auto it = s.sounds.find(id);
        if (it == s.sounds.end()) {
            ReportUnknown(s, id);
            return;
        }
        Record(s, id);
        s.musicId = std::string(id);
        s.music = Voice{&it->second, 0};
    }
    Trace::Write("sound", {{"id", id}});
    OpenOutputIfNeeded();
}

void Audio::StopMusic() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.musicId.clear();
    s.music = Voice{};
}

std::string Audio::CurrentMusic() {
    return Read([](const State& s) { return s.musicId; });
}

void Audio::StopAllSounds() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    StopEffects(s);
}

bool Audio::Muted(AudioChannel channel) {
    return Read([&](const State& s) { return s.muted[Index(channel)]; });
}

void Audio::SetMuted(AudioChannel channel, bool muted) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.muted[Index(channel)] = muted;
        if (muted && channel == AudioChannel::Sound) StopEffects(s);
    }
    Settings::SetInt(kMuteKeys[Index(channel)], muted ? 1 : 0);
    OpenOutputIfNeeded();
}

float Audio::Volume(AudioChannel channel) {
    return Read([&](const State& s) { return s.volume[Index(channel)]; });
}

void Audio::SetVolume(AudioChannel channel, float volume) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.volume[Index(channel)] = std::clamp(volume, 0.0f, 1.0f);
}

bool Audio::Held() {
    return Read([](const State& s) { return s.held; });
}

void Audio::SetHeld(bool held) {
    State& s = S();
    AudioOutput* open = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.held == held) return;
        s.held = held;
        if (held) StopEffects(s);
        if (s.outputOpen) open = s.output;
    }
    // The device rests while held; Mix() is silent then anyway.
    if (open) open->SetPaused(held);
    if (!held) OpenOutputIfNeeded();
}

const std::vector<std::string>& Audio::Played() {
    return S().played;
}

void Audio::ClearPlayed() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.played.clear();
}

void Audio::AttachOutput(AudioOutput* output) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.output = output;
        s.outputOpen = s.outputFailed = false;
    }
    OpenOutputIfNeeded();
}

void Audio::Mix(float* out, int frames) {
    const size_t n = frames > 0 ? static_cast<size_t>(frames) : 0;
    std::fill(out, out + n, 0.0f);
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.held) return;
    auto add = [&](Voice& v, float gain, bool loop) {
        if (!v.samples || v.samples->empty()) return;
        const Samples& src = *v.samples;
        const float scale = gain * kSampleScale;
        for (size_t i = 0; i < n; ++i) {
            if (v.position >= src.size()) {
                if (!loop) {
                    v = Voice{};
                    return;
                }
                v.position = 0;
            }
            out[i] += static_cast<float>(src[v.position++]) * scale;
        }
    };
    if (!s.muted[0])
        for (Voice& v : s.voices) add(v, s.volume[0], false);
    if (!s.muted[1]) add(s.music, s.volume[1], true);
    // Several loud effects at once are clipped gently rather than wrapping.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace openhouse
