// The sound library, the software mixer and the record of what played.
#include "platform/services/audio.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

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
#include "platform/core/service.h"
#include "platform/services/music_synth.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {

// Once the record holds this many ids, Record drops the oldest half before adding the next, so in
// a long session it moves between 513 and 1024 entries.
constexpr size_t kPlayedKept = 1024;
// The order matches Index(): effects at 0, music at 1. State::muted and State::volume use the same
// order, so all three must change together.
const char* const kMuteKeys[2] = {"SoundMuted", "MusicMuted"};

// Samples are kept as 16-bit: half the memory of floats (the music alone is megabytes), and
// no loss the ear can tell at these levels.
using Samples = std::vector<int16_t>;
// Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
constexpr float kSampleScale = 1.0f / 32768.0f;

struct Voice {
    const Samples* samples = nullptr;
    size_t position = 0;
    MusicSynth* synth = nullptr;  // a synthesized track, rendered ahead of `position`
};

// The engine makes it before any output is attached and ends it after the last one is detached,
// so the output's thread only ever meets a live state.
struct State final : ServiceState<State> {
    static constexpr const char* kName = "Audio";
    std::mutex lock;  // everything below; Mix() runs on the output's thread
    std::map<std::string, Samples, std::less<>> sounds;
    std::map<std::string, std::unique_ptr<MusicSynth>, std::less<>> synthesized;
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
    return State::Current();
}

// A value read under the lock.
template <class F>
auto Read(F read) {
    // The plain auto return type drops references, so the caller gets a copy made under the lock.
    // The lock is not recursive: `read` must not call anything that takes it again.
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
    // Effects count while unmuted even if none is playing, but music counts only with a track
    // chosen. With effects muted, music unmuted and no track, the answer is false and the device
    // stays closed.
    return !s.held && (!s.muted[0] || (!s.muted[1] && !s.musicId.empty()));
}

// Opens the attached output the first time something is to be heard. Called without the lock
// held: a device may start pulling Mix() (which takes it) before Open returns.
void OpenOutputIfNeeded() {
    // Safe to call after any change that might make something audible: it returns at once when
    // there is no output, one is already open, the last try failed, or nothing could be heard.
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
        // The lock is taken again because Open ran without it. Both flags change together, so no
        // other caller sees the output as closed but still worth trying.
        std::lock_guard<std::mutex> g(s.lock);
        s.outputOpen = false;
        s.outputFailed = true;
    }
    Log::Info("Audio: no sound device (" + error + "); the game plays on silently");
}

// Little-endian whatever the host's byte order or alignment: the bytes 0x44 0xAC give 0xAC44,
// which is 44100.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before the shift; p[3] shifted as a plain int could run into
// the sign bit.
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
    // Source frames per output frame. A file at half the mix rate has a step of 0.5, so 100 frames
    // become 200; output frame 3 lies at 1.5, halfway between source frames 1 and 2.
    const double step = static_cast<double>(rate) / Audio::kSampleRate;
    const size_t n = static_cast<size_t>(static_cast<double>(frames) / step);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Computed from i each time rather than summed up, so rounding errors do not grow over a
        // long track.
        const double at = static_cast<double>(i) * step;
        // Both neighbours are held to the last frame. In the example above, output frame 199 lies
        // at 99.5, where a and b are both 99 and the last sample is repeated.
        const size_t a = std::min(static_cast<size_t>(at), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const float t = static_cast<float>(at - static_cast<double>(a));
        const float v = static_cast<float>(mono[a]) +
                        (static_cast<float>(mono[b]) - static_cast<float>(mono[a])) * t;
        // The value lies between two samples of type T, so rounding cannot take it out of T's
        // range.
        if constexpr (std::is_integral_v<T>)
            out[i] = static_cast<T>(std::lround(v));
        else
            out[i] = v;
    }
}

// A sample as kept: clamped, and silence for what is not a number (a decoder's output is
// not trusted to be one).
int16_t ToSample16(float v) {
    if (!(v == v)) return 0;
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
}

template <class T>
T FromFloat(float v) {
    if constexpr (std::is_integral_v<T>)
        return ToSample16(v);
    else
        return v;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string TooLong(double seconds) {
    return "lasts " + Seconds(seconds) + "; a sound may last at most " +
           std::to_string(Audio::kMaxSoundSeconds) + " s";
}

// Through the bounded file reader, which refuses what is not a regular file (a FIFO would
// block, /dev/zero would never end); iostreams would also cost the web build about 30 KB.
bool ReadBytes(const fs::path& path, std::vector<uint8_t>& out, std::string& why) {
    std::string text;
    if (!ReadRegularFile(path.string(), kMaxDataFileBytes, text, why)) return false;
    out.assign(text.begin(), text.end());
    return true;
}

void Record(State& s, std::string_view id) {
    // Erasing half at once means the remaining entries are shifted once per 512 sounds, not at
    // every one.
    if (s.played.size() >= kPlayedKept)
        s.played.erase(s.played.begin(), s.played.begin() + kPlayedKept / 2);
    s.played.emplace_back(id);
}

// Logs an id once until Reset, so a missing sound asked for every frame does not flood the log.
// The caller holds the lock.
void ReportUnknown(State& s, std::string_view id) {
    if (s.reportedUnknown.count(id)) return;
    s.reportedUnknown.emplace(id);
    Log::Error("Audio: no sound '" + std::string(id) + "' in data/sounds");
}

}  // namespace

namespace {

// A RIFF WAVE file's samples, their channels averaged, at the mix rate (float or 16-bit). The
// length is known from the header, so one that is too long is refused before anything is
// allocated for it.
template <class T>
bool DecodeWavTo(const std::vector<uint8_t>& bytes, std::vector<T>& out, std::string& error) {
    out.clear();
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
    const size_t frames = dataSize / width / static_cast<size_t>(channels);
    const double seconds = static_cast<double>(frames) / rate;
    if (seconds > Audio::kMaxSoundSeconds) {
        error = TooLong(seconds);
        return false;
    }
    std::vector<T> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;  // eight floats near their largest still add up in a double
        for (int c = 0; c < channels; ++c) {
            const uint8_t* p = data + (i * static_cast<size_t>(channels) + c) * width;
            if (bits == 8) {
                sum += (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            } else if (bits == 16) {
                sum += static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
            } else {
                uint32_t u = U32(p);
                float f;
                std::memcpy(&f, &u, sizeof f);
                if (!std::isfinite(f)) {
                    error =
                        "sample " + std::to_string(i * channels + c) + " is not a finite number";
                    return false;
                }
                sum += f;
            }
        }
        mono[i] = FromFloat<T>(static_cast<float>(sum / channels));
    }
    ToMixRate(std::move(mono), rate, out);
    return true;
}

// Whether the bytes are whole Ogg pages, each with its checksum right, and the last one closes
// its stream: a file cut short (the music cut in half) or damaged in the middle is refused
// here, where the Vorbis decoder would play what it could and say nothing.
bool OggPagesWhole(const std::vector<uint8_t>& bytes, std::string& error) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    bool ok = buffer != nullptr;
    if (ok) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    }
    ogg_page page;
    bool closed = false;
    while (ok) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) break;
        if (got < 0) {
            error =
                "damaged: bytes that are not a whole Ogg page, or a page whose checksum is wrong";
            ok = false;
            break;
        }
        closed = ogg_page_eos(&page) != 0;
    }
    if (ok && (sync.fill > sync.returned || !closed)) {
        error = "cut short: the Ogg stream does not reach its end";
        ok = false;
    }
    ogg_sync_clear(&sync);
    return ok;
}

// Vorbis reads from the file's bytes in memory.
struct OggMemory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

size_t OggRead(void* to, size_t size, size_t count, void* source) {
    OggMemory& m = *static_cast<OggMemory*>(source);
    if (size == 0) return 0;
    const size_t left = m.bytes->size() - m.at;
    const size_t n = std::min(count, left / size);
    std::memcpy(to, m.bytes->data() + m.at, n * size);
    m.at += n * size;
    return n;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    OggMemory& m = *static_cast<OggMemory*>(source);
    const int64_t size = static_cast<int64_t>(m.bytes->size());
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(m.at)
                                              : size;
    if (offset < -base || offset > size - base) return -1;
    m.at = static_cast<size_t>(base + offset);
    return 0;
}

long OggTell(void* source) {
    return static_cast<long>(static_cast<OggMemory*>(source)->at);
}

// Ogg Vorbis through the reference decoder, a block at a time, its channels averaged, at the
// mix rate; at most kMaxSoundSeconds of it, whatever the stream claims about its length.
template <class T>
bool DecodeOggTo(const std::vector<uint8_t>& bytes, std::vector<T>& out, std::string& error) {
    out.clear();
    const char* const notOgg = "not an Ogg Vorbis stream this decoder can read";
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
        error = notOgg;
        return false;
    }
    if (!OggPagesWhole(bytes, error)) return false;
    OggMemory memory{&bytes};
    const ov_callbacks io{&OggRead, &OggSeek, nullptr, &OggTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, io) != 0) {
        error = notOgg;
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    bool ok = channels >= 1 && channels <= 8 && rate >= 4000 && rate <= 192000;
    if (!ok) error = "expected 1 to 8 channels at 4000 to 192000 Hz";
    const size_t most = static_cast<size_t>(rate) * Audio::kMaxSoundSeconds;
    std::vector<T> mono;
    while (ok) {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0) break;
        if (frames < 0) {
            error = "damaged: the Vorbis data cannot be decoded";
            ok = false;
            break;
        }
        // A chained stream may change its format from one part to the next.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != channels || now->rate != rate) {
            error = "its parts differ in channels or rate";
            ok = false;
            break;
        }
        if (mono.size() + static_cast<size_t>(frames) > most) {
            error = "lasts more than " + std::to_string(Audio::kMaxSoundSeconds) +
                    " s; a sound may last at most " + std::to_string(Audio::kMaxSoundSeconds) +
                    " s";
            ok = false;
            break;
        }
        for (long i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            mono.push_back(FromFloat<T>(sum / static_cast<float>(channels)));
        }
    }
    ov_clear(&file);
    if (!ok) return false;
    ToMixRate(std::move(mono), static_cast<int>(rate), out);
    return true;
}

}  // namespace

bool Audio::DecodeWav(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                      std::string& error) {
    return DecodeWavTo(bytes, samples, error);
}

bool Audio::DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>& samples,
                      std::string& error) {
    return DecodeOggTo(bytes, samples, error);
}

namespace {

using SoundMap = std::map<std::string, Samples, std::less<>>;

// The sound files directly in soundsDir, in the order they are read. Every entry named like a
// sound is listed, whatever it is, so that a FIFO, a device or a folder under a sound's name is
// reported instead of passed over.
std::vector<fs::path> SoundFiles(const std::string& soundsDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(soundsDir, ec)) {
        for (auto it = fs::directory_iterator(soundsDir, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (ext == ".wav" || ext == ".ogg") files.push_back(it->path());
        }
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
    std::string error, why;
    if (!ReadBytes(f, bytes, why)) {
        error = "cannot be read (" + why + ")";
    } else if (!(ext == ".wav" ? DecodeWavTo(bytes, samples, error)
                               : DecodeOggTo(bytes, samples, error))) {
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
// Emscripten without pthreads cannot start a thread, so the constructor reads everything before it
// returns.
#define OPENHOUSE_SOUNDS_READ_INLINE 1
#endif

// The worker fills `loaded`, `errors` and `ok` without a lock, so nothing else may touch them
// before Wait() has returned. Wait() may be called again: after a join the thread is no longer
// joinable.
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
    // Set before the thread starts, because Run reads it.
    impl_->dir = std::move(soundsDir);
#ifdef OPENHOUSE_SOUNDS_READ_INLINE
    impl_->Run();
#else
    Impl* m = impl_.get();
    impl_->worker = std::thread([m] { m->Run(); });
#endif
}

SoundsRead::~SoundsRead() {
    // Destroying a std::thread that is still joinable ends the program, and the worker still uses
    // Impl. A read that is given up therefore blocks here until it is done.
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
        s.synthesized.clear();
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

bool Audio::AddMusic(const std::string& musicDir, std::vector<std::string>& errors) {
    bool ok = true;
    std::error_code ec;
    if (!fs::is_directory(musicDir, ec)) return true;
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(musicDir, ec); !ec && it != fs::end(it); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    State& s = S();
    for (const fs::path& f : files) {
        const std::string label = "data/music/" + f.filename().string();
        const std::string id = f.stem().string();
        std::string text, why;
        MusicScore score;
        if (!ReadRegularFile(f.string(), kMaxDataFileBytes, text, why)) {
            errors.push_back(label + ": cannot be read (" + why + ")");
            ok = false;
            continue;
        }
        if (!ParseMusicScore(text, label, score, errors)) {
            ok = false;
            continue;
        }
        std::lock_guard<std::mutex> g(s.lock);
        if (s.sounds.count(id) || s.synthesized.count(id)) {
            errors.push_back(label + ": a second sound with the id '" + id + "'");
            ok = false;
            continue;
        }
        s.synthesized.emplace(id, std::make_unique<MusicSynth>(std::move(score)));
    }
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

std::unique_ptr<Service> Audio::MakeService() {
    return std::make_unique<State>();
}

bool Audio::Has(std::string_view id) {
    return Read([&](const State& s) {
        return s.sounds.find(id) != s.sounds.end() || s.synthesized.find(id) != s.synthesized.end();
    });
}

void Audio::Play(std::string_view id) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.sounds.find(id);
        const bool music = it == s.sounds.end() && s.synthesized.find(id) != s.synthesized.end();
        if (it == s.sounds.end() && !music) {
            ReportUnknown(s, id);
            return;
        }
        Record(s, id);
        // A synthesized track is music: it is heard through PlayMusic alone.
        if (!music && !s.held && !s.muted[0]) {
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
        auto synth = s.synthesized.find(id);
        if (it == s.sounds.end() && synth == s.synthesized.end()) {
            ReportUnknown(s, id);
            return;
        }
        Record(s, id);
        s.musicId = std::string(id);
        if (it != s.sounds.end()) {
            s.music = Voice{&it->second, 0};
        } else {
            MusicSynth* track = synth->second.get();
            s.music = Voice{&track->Samples(), 0, track};
        }
    }
    Trace::Write("sound", {{"id", id}});
    OpenOutputIfNeeded();
}

void Audio::StopMusic() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    // Clearing the id lets PlayMusic start the same track again from its beginning.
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
        // Stops effects from resuming halfway through on unmute. Music is left in place and goes
        // on from where it was.
        if (muted && channel == AudioChannel::Sound) StopEffects(s);
    }
    Settings::SetInt(kMuteKeys[Index(channel)], muted ? 1 : 0);
    // Unmuting may be the first moment anything can be heard, and so the time to open the device.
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
        // Effects are gone for good, while music keeps its position and goes on after release.
        if (held) StopEffects(s);
        // Copied here so that SetPaused is called without the lock; an output that waits for its
        // own thread could otherwise deadlock with a Mix() waiting for it.
        if (s.outputOpen) open = s.output;
    }
    // The device rests while held; Mix() is silent then anyway.
    if (open) open->SetPaused(held);
    // Sounds asked for while held do not open the device, so a first opening may be due now.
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
        // A new output gets its own try even if the last one failed. A null output is accepted and
        // leaves nothing to open.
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
    if (!s.muted[1]) {
        // Rendered just ahead of what is heard; a loop plays from what its first pass made.
        if (MusicSynth* track = s.music.synth) track->RenderUpTo(s.music.position + n);
        add(s.music, s.volume[1], true);
    }
    // Several loud effects at once are clipped gently rather than wrapping.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace openhouse
