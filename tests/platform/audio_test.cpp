// The audio service: decoding, the record of what played, mixing, mute and the output's life.
#include "platform/services/audio.h"

#include <gtest/gtest.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/services/settings.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// A RIFF WAVE file of the given samples (integers as stored: 8-bit unsigned, 16-bit signed).
std::vector<uint8_t> Wav(int channels, int rate, int bits, const std::vector<int32_t>& samples,
                         int format = 1) {
    std::vector<uint8_t> b;
    // WAVE numbers are little-endian, so the low byte goes first; u32 is two u16 calls with the
    // low half first.
    auto u16 = [&](uint32_t v) { b.push_back(v & 0xff), b.push_back((v >> 8) & 0xff); };
    auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * bits / 8);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples. Four 16-bit samples give 44 in this field and a
    // file of 52 bytes.
    tag("RIFF"), u32(36 + bytes), tag("WAVE");
    tag("fmt "), u32(16), u16(format), u16(channels), u32(rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
    u32(rate * channels * bits / 8), u16(channels * bits / 8), u16(bits);
    tag("data"), u32(bytes);
    for (int32_t s : samples) {
        if (bits == 8) b.push_back(static_cast<uint8_t>(s));
        // Goes through int16_t so that a negative sample keeps its two's complement bits: -16384
        // is stored as 00 C0.
        if (bits == 16) u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
        // Writes silence whatever the sample's value, which is enough for a file that is to be
        // refused for its format.
        if (bits == 24) b.insert(b.end(), 3, 0);
        // Stored bit for bit; float samples come in through FloatBits together with format 3.
        if (bits == 32) u32(static_cast<uint32_t>(s));
    }
    return b;
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Copies the bits instead of converting the value, so 0.75f becomes 0x3F400000 and a NaN or an
// infinity survives the trip through Wav's integer samples.
int32_t FloatBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

// A missing file gives an empty vector, not an error, so a test that relies on the content has to
// check the size itself.
std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> GameSound(const char* name) {
    return ReadFile(fs::path(OPENHOUSE_SOURCE_DIR "/data/sounds") / (std::string(name) + ".ogg"));
}

// Where the last Ogg page of a stream begins.
size_t LastPageStart(const std::vector<uint8_t>& b) {
    // Searches backwards from the last place where four bytes fit, so the stream needs at least
    // four bytes. The loop stops short of 0, and the return below covers a stream whose only page
    // is at its beginning.
    for (size_t at = b.size() - 4; at > 0; --at)
        if (std::memcmp(b.data() + at, "OggS", 4) == 0) return at;
    return 0;
}

TEST(AudioDecode, WavFormatsBecomeMonoAtTheMixRate) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        size_t frames;  // at 44.1 kHz
        float first;
    };
    // The expected values follow from the formats: 16384 / 32768 = 0.5, and (192 - 128) / 128 =
    // 0.5 for unsigned bytes. A stereo frame of 0.5 and 0 averages to 0.25, so four stored samples
    // make two frames. At half the mix rate, 100 samples become 200.
    const Case cases[] = {
        {"16-bit mono", Wav(1, 44100, 16, {16384, -16384, 0, 0}), 4, 0.5f},
        {"8-bit mono", Wav(1, 44100, 8, {192, 64}), 2, 0.5f},
        {"16-bit stereo averages", Wav(2, 44100, 16, {16384, 0, 16384, 0}), 2, 0.25f},
        {"float mono", Wav(1, 44100, 32, {FloatBits(0.75f), FloatBits(-1.0f)}, 3), 2, 0.75f},
        {"22.05 kHz doubles", Wav(1, 22050, 16, std::vector<int32_t>(100, 8192)), 200, 0.25f},
    };
    for (const Case& c : cases) {
        std::vector<float> samples;
        std::string error;
        ASSERT_TRUE(Audio::DecodeWav(c.file, samples, error)) << c.what << ": " << error;
        EXPECT_EQ(samples.size(), c.frames) << c.what;
        EXPECT_NEAR(samples.front(), c.first, 1e-3) << c.what;
    }
}

TEST(AudioDecode, BrokenFilesAreRefusedWithTheirReason) {
    std::vector<uint8_t> cut = Wav(1, 44100, 16, {1, 2, 3, 4});
    // Takes away half of the 8 sample bytes while the data header still announces 8.
    cut.resize(cut.size() - 4);
    std::vector<uint8_t> noData = Wav(1, 44100, 16, {});
    // 12 bytes of RIFF header and 24 of fmt chunk; the empty data chunk's header is cut off.
    noData.resize(36);  // the fmt chunk only
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {{'O', 'g', 'g', 'S'}, "not a RIFF WAVE file"},
        {Wav(1, 44100, 24, {0}), "expected 8- or 16-bit PCM or 32-bit float samples"},
        {Wav(0, 44100, 16, {}), "expected 1 to 8 channels at 4000 to 192000 Hz"},
        {cut, "a chunk runs past the end of the file"},
        {noData, "no data chunk"},
        {Wav(1, 44100, 32, {FloatBits(0.5f), FloatBits(nan)}, 3),
         "sample 1 is not a finite number"},
        {Wav(2, 44100, 32, {FloatBits(inf), 0}, 3), "sample 0 is not a finite number"},
        // Three minutes and a second, the shortest a file can be at the lowest rate.
        {Wav(1, 4000, 8, std::vector<int32_t>(4000 * 181, 128)),
         "lasts 181.0 s; a sound may last at most 180 s"},
    };
    // Besides the exact reason, each refusal must leave the output empty, so that a caller who
    // overlooks the result has no partial sound to play.
    for (const Case& c : cases) {
        std::vector<float> samples;
        std::string error;
        EXPECT_FALSE(Audio::DecodeWav(c.file, samples, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(samples.empty());
    }
    std::vector<float> samples;
    std::string error;
    EXPECT_FALSE(Audio::DecodeOgg({'R', 'I', 'F', 'F', 0, 0}, samples, error));
}

// What the Vorbis decoder would play without a word (a stream cut short, a page damaged) or
// what would cost minutes of memory is refused with the reason.
TEST(AudioDecode, DamagedCutOrOverlongOggStreamsAreRefused) {
    // The longest of the game's recordings: its headers, then more than one page of sound.
    const std::vector<uint8_t> music = GameSound("sale");
    // Stops here if the recording is missing or too small, since the cuts below are taken from its
    // middle and its last page.
    ASSERT_GT(music.size(), 5000u);
    std::vector<uint8_t> half(music.begin(), music.begin() + music.size() / 2);
    // Everything that remains is whole, undamaged pages. Only the missing end-of-stream mark,
    // which Ogg sets on the last page, tells that something is gone.
    std::vector<uint8_t> lastPageGone(music.begin(), music.begin() + LastPageStart(music));
    std::vector<uint8_t> flipped = music;
    // One changed bit in the middle of the file is enough, because each Ogg page carries a
    // checksum over its content.
    flipped[music.size() / 2] ^= 0x40;
    std::vector<uint8_t> trailing = GameSound("button_press");
    // The stream before these four bytes is complete, but the file no longer finishes with its
    // last page, and so it is reported as cut short.
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"cut in half", half, "cut short: the Ogg stream does not reach its end"},
        {"cut before its last page", lastPageGone,
         "cut short: the Ogg stream does not reach its end"},
        {"a byte changed", flipped,
         "damaged: bytes that are not a whole Ogg page, or a page whose checksum is wrong"},
        {"bytes after its end", trailing, "cut short: the Ogg stream does not reach its end"},
        {"three minutes and a second",
         ReadFile(OPENHOUSE_SOURCE_DIR "/tests/fuzz/corpus/ogg/too-long-181s.ogg"),
         "lasts more than 180 s; a sound may last at most 180 s"},
        {"an Ogg page of something else",
         {'O', 'g', 'g', 'S', 0, 2},
         "cut short: the Ogg stream does not reach its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples;
        std::string error;
        EXPECT_FALSE(Audio::DecodeOgg(c.file, samples, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(samples.empty());
    }
}

// Decoded a block at a time to mono 16-bit and brought to the mix rate: the samples of the
// whole stream decoded at once, its channels averaged and linearly resampled, to within the
// rounding of the 16-bit steps. The game's sounds are 22.05 kHz, so the resampling is seen;
// the sale's ring is the longest, several blocks long.
TEST(AudioDecode, OggStreamsDecodeInBlocksToTheWholeStreamsSamples) {
    for (const char* name : {"sale", "button_press"}) {
        SCOPED_TRACE(name);
        std::ifstream in(
            fs::path(OPENHOUSE_SOURCE_DIR "/data/sounds") / (std::string(name) + ".ogg"),
            std::ios::binary);
        // The extra parentheses around the first iterator matter: without them this line would
        // declare a function instead of a vector.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        int channels = 0, rate = 0;
        short* whole = nullptr;
        // Decodes the whole stream in one go as the reference. The result counts frames, not
        // single samples, and is negative on failure, which the check below catches before it is
        // used as a size.
        const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                    &channels, &rate, &whole);
        ASSERT_GT(frames, 1);
        std::vector<float> mono(static_cast<size_t>(frames));
        for (size_t i = 0; i < mono.size(); ++i) {
            // The decoder interleaves its channels, so frame i begins at i * channels.
            for (int c = 0; c < channels; ++c) mono[i] += whole[i * channels + c] / 32768.0f;
            mono[i] /= static_cast<float>(channels);
        }
        // The decoder allocated this buffer with malloc and leaves it to the caller.
        std::free(whole);
        std::vector<float> samples;
        std::string error;
        ASSERT_TRUE(Audio::DecodeOgg(bytes, samples, error)) << error;
        // Source frames per output sample: 22050 / 44100 = 0.5, so 1000 frames become 2000
        // samples.
        const double step = static_cast<double>(rate) / Audio::kSampleRate;
        ASSERT_EQ(samples.size(), static_cast<size_t>(frames / step));
        float worst = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const double at = static_cast<double>(i) * step;
            const size_t a = static_cast<size_t>(at);
            // The last outputs lie beyond the last source frame: with 1000 frames, sample 1999
            // falls at 999.5 and has no frame 1000 to lean on, so it holds frame 999.
            const size_t b = std::min(a + 1, mono.size() - 1);
            const float want = mono[a] + (mono[b] - mono[a]) * static_cast<float>(at - a);
            worst = std::max(worst, std::fabs(samples[i] - want));
        }
        // Two steps of 16 bits, about 0.00006.
        EXPECT_LE(worst, 2.0f / 32768.0f);
    }
}

// The committed sounds: every one decodes, effects stay short and small, the music loops long.
TEST(AudioData, TheGamesSoundsLoadWithinTheirSizes) {
    Engine engine{EngineOptions{}};  // the mixer, and the settings with its switches
    const fs::path dir = OPENHOUSE_SOURCE_DIR "/data/sounds";
    std::vector<std::string> errors;
    ASSERT_TRUE(Audio::Boot(dir.string(), false, errors)) << errors.front();
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        ++files;
        const std::string id = e.path().stem().string();
        EXPECT_TRUE(Audio::Has(id)) << id;
        // A budget for each single file, the longest recording included.
        EXPECT_LE(fs::file_size(e.path()), 30u * 1024) << id;
    }
    for (const char* id :
         {"button_press", "page_swipe", "profile_reveal", "house_choice", "dialogue_right",
          "dialogue_wrong", "reaction_happy", "reaction_angry", "cart_add", "cart_remove",
          "checkout", "rewards", "denied", "chat_pop", "camera_whoosh", "sale", "deal"})
        EXPECT_TRUE(Audio::Has(id)) << id;
    // Together with the names above this fixes the set exactly: a sound added to the folder or
    // taken out of it has to be changed in the list and in this count.
    EXPECT_EQ(files, 17u);
    // The music is made by the game from its score, not shipped as a recording.
    EXPECT_FALSE(Audio::Has("music_loop"));
    // Made after Boot and from a different folder; until this call the id is unknown.
    ASSERT_TRUE(Audio::AddMusic(OPENHOUSE_SOURCE_DIR "/data/music", errors)) << errors.front();
    EXPECT_TRUE(Audio::Has("music_loop"));
}

// Counts what the service asks of its output and hears what it mixes.
class FakeOutput final : public AudioOutput {
public:
    bool Open(std::string* error) override {
        // Counts attempts, failed ones too, so that a test can see whether a missing device is
        // tried again.
        ++opens;
        if (!works && error) *error = "no device here";
        return works;
    }
    void SetPaused(bool p) override { paused = p; }
    int opens = 0;
    bool works = true;
    bool paused = false;
};

class AudioMixing : public ::testing::Test {
protected:
    // The two sounds have levels that can be told apart in a mix: beep is 100 samples at 0.5, tune
    // 10 samples at 0.25, and both together would peak at 0.75. The text file is there to be
    // ignored.
    void SetUp() override {
        Log::SetQuiet(true);
        // Keeps lines of every level, unlike a filter for errors, because the tests count exact
        // messages.
        sink_ = Log::AddSink([this](LogLevel, const std::string& m) { logs.push_back(m); });
        dir = testing::MakeTempDir("sounds");
        WriteFile(fs::path(dir) / "beep.wav", Wav(1, 44100, 16, std::vector<int32_t>(100, 16384)));
        WriteFile(fs::path(dir) / "tune.wav", Wav(1, 44100, 16, std::vector<int32_t>(10, 8192)));
        WriteFile(fs::path(dir) / "notes.txt", {'h', 'i'});
        std::vector<std::string> errors;
        ASSERT_TRUE(Audio::Boot(dir, false, errors));
    }
    void TearDown() override { fs::remove_all(dir); }
    // The peak of the next `frames` mixed samples.
    float Peak(int frames) {
        std::vector<float> out(static_cast<size_t>(frames));
        // Mixing moves playback on by that many frames, so calls in a row hear one stretch after
        // the other: beep fills the first hundred frames and is over in the next.
        Audio::Mix(out.data(), frames);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    // Declared first and so destroyed last, after the log handle and the strings.
    Engine engine_{EngineOptions{}};  // the mixer and the settings it keeps the switches in
    std::string dir;
    std::vector<std::string> logs;
    std::shared_ptr<void> sink_;
};

TEST_F(AudioMixing, EffectsSoundOnceAndMusicLoops) {
    EXPECT_FALSE(Audio::Has("notes"));  // only WAV and Ogg files are sounds
    Audio::Play("beep");
    EXPECT_NEAR(Peak(100), 0.5f, 1e-3);
    EXPECT_EQ(Peak(100), 0.0f) << "an effect plays once";

    Audio::SetVolume(AudioChannel::Music, 0.5f);
    Audio::PlayMusic("tune");
    // 0.25 at half volume is 0.125. Without looping, the peak would be the same, so the thousand
    // frames mainly show that the level never rises above it.
    EXPECT_NEAR(Peak(1000), 0.125f, 1e-3) << "ten samples, looped for a thousand, at half volume";
    // Asking for the track that is already playing adds no second "tune" to the record checked at
    // the end.
    Audio::PlayMusic("tune");  // the same track goes on
    EXPECT_EQ(Audio::CurrentMusic(), "tune");
    Audio::StopMusic();
    EXPECT_EQ(Peak(100), 0.0f);
    EXPECT_EQ(Audio::Played(), (std::vector<std::string>{"beep", "tune"}));
}

TEST_F(AudioMixing, MutedAndHeldAreSilentButStillRecorded) {
    Audio::PlayMusic("tune");
    Audio::SetMuted(AudioChannel::Music, true);
    Audio::Play("beep");
    // Only beep's 0.5 is heard; with the music unmuted the peak would be 0.75.
    EXPECT_NEAR(Peak(50), 0.5f, 1e-3) << "the sound channel still plays";
    Audio::SetMuted(AudioChannel::Sound, true);
    Audio::Play("beep");
    EXPECT_EQ(Peak(100), 0.0f);

    Audio::SetMuted(AudioChannel::Sound, false);
    Audio::SetMuted(AudioChannel::Music, false);
    Audio::Play("beep");
    Audio::SetHeld(true);
    EXPECT_EQ(Peak(100), 0.0f) << "held: nothing sounds";
    Audio::SetHeld(false);
    // Had beep survived the hold, this would read 0.75 instead of tune's 0.25.
    EXPECT_NEAR(Peak(100), 0.25f, 1e-3) << "the effect in flight was dropped; the music goes on";
    // All three beeps are listed, including the one played while its channel was muted.
    EXPECT_EQ(Audio::Played(), (std::vector<std::string>{"tune", "beep", "beep", "beep"}));
    // The mute switch is kept in the settings. The default of -1 tells a stored "off" from a value
    // that was never written.
    EXPECT_EQ(Settings::GetInt("MusicMuted", -1), 0);
}

TEST_F(AudioMixing, ABootAgainStopsWhatPlayedFromTheOldSounds) {
    Audio::PlayMusic("tune");
    Audio::Play("beep");
    std::vector<std::string> errors;
    // Boots from the same folder again, so the sounds have the same names and yet nothing may go
    // on playing from before.
    ASSERT_TRUE(Audio::Boot(dir, false, errors));
    EXPECT_EQ(Peak(100), 0.0f);
    EXPECT_EQ(Audio::CurrentMusic(), "");
    Audio::PlayMusic("tune");
    EXPECT_GT(Peak(100), 0.0f) << "the next scene's music starts afresh";
}

TEST_F(AudioMixing, UnknownSoundsAreReportedOnceAndNotRecorded) {
    Audio::Play("nope");
    Audio::Play("nope");
    // Effects and music share the once-per-name report: three requests for the same missing sound
    // give one line in the log.
    Audio::PlayMusic("nope");
    EXPECT_TRUE(Audio::Played().empty());
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Audio: no sound 'nope' in data/sounds"), 1);
}

TEST_F(AudioMixing, TheOutputOpensWhenSomethingIsToBeHeardAndRestsWhileHeld) {
    FakeOutput out;
    Audio::SetMuted(AudioChannel::Sound, true);
    Audio::SetMuted(AudioChannel::Music, true);
    // Attached only after both channels are muted; the test depends on this order, since an
    // audible channel could have the device opened.
    Audio::AttachOutput(&out);
    Audio::Play("beep");
    EXPECT_EQ(out.opens, 0) << "all muted: no device is opened";
    // Unmuting opens the device at once, without waiting for the next sound.
    Audio::SetMuted(AudioChannel::Sound, false);
    EXPECT_EQ(out.opens, 1);
    Audio::Play("beep");
    EXPECT_EQ(out.opens, 1);
    Audio::SetHeld(true);
    EXPECT_TRUE(out.paused);
    Audio::SetHeld(false);
    EXPECT_FALSE(out.paused);
    // The output is a local of this test while the service lives on in the fixture, so it has to
    // be detached before it goes out of scope.
    Audio::AttachOutput(nullptr);
}

TEST_F(AudioMixing, AMissingDeviceIsTriedOnceAndTheGamePlaysOn) {
    FakeOutput out;
    out.works = false;
    Audio::AttachOutput(&out);
    Audio::Play("beep");
    Audio::Play("beep");
    // The second Play does not try again after the first failure, and both sounds still enter the
    // record.
    EXPECT_EQ(out.opens, 1);
    EXPECT_EQ(Audio::Played().size(), 2u);
    // The words in brackets are the ones FakeOutput::Open put into its error.
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "Audio: no sound device (no device here); the game plays on silently"),
              1);
    Audio::AttachOutput(nullptr);
}

TEST(AudioBoot, BrokenSoundFilesStopTheBootWithTheirNames) {
    Engine engine{EngineOptions{}};  // the mixer, and the settings with its switches
    const std::string dir = testing::MakeTempDir("badsounds");
    WriteFile(fs::path(dir) / "good.wav", Wav(1, 44100, 16, {1, 2}));
    WriteFile(fs::path(dir) / "empty.wav", Wav(1, 44100, 16, {}));
    WriteFile(fs::path(dir) / "bad.ogg", {'n', 'o'});
    // Has the same name as good.wav apart from the extension. It must still be read and reported,
    // not hidden by the sound that works.
    WriteFile(fs::path(dir) / "good.ogg", {'n', 'o'});
    std::vector<std::string> errors;
    EXPECT_FALSE(Audio::Boot(dir, false, errors));
    // All faults are listed in one boot and in order of file name, although a directory is not
    // read in any promised order.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "data/sounds/bad.ogg: not an Ogg Vorbis stream this decoder can read",
                          "data/sounds/empty.wav: holds no samples",
                          "data/sounds/good.ogg: not an Ogg Vorbis stream this decoder can read",
                      }));
    fs::remove_all(dir);
}

// Anything named like a sound is read as one: a FIFO would block the start, a link to
// /dev/zero read without end, a folder or a dangling link be passed over and fail when played.
TEST(AudioBoot, SoundNamesThatAreNotFilesStopTheBoot) {
    Engine engine{EngineOptions{}};  // the mixer, and the settings with its switches
    const fs::path dir = testing::MakeTempDir("oddsounds");
    WriteFile(dir / "good.wav", Wav(1, 44100, 16, {1, 2}));
    // Nobody writes to this FIFO, so simply opening it for reading would wait for ever and hang
    // the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.ogg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.wav");
    // Points at a name that was never created. The link is followed, which is why its error is the
    // system's "No such file" and not "not a regular file".
    fs::create_symlink(dir / "gone.ogg", dir / "dangling.ogg");
    fs::create_directory(dir / "folder.wav");
    std::vector<std::string> errors;
    EXPECT_FALSE(Audio::Boot(dir.string(), false, errors));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "data/sounds/dangling.ogg: cannot be read (No such file or directory)",
                          "data/sounds/fifo.ogg: cannot be read (not a regular file)",
                          "data/sounds/folder.wav: cannot be read (not a regular file)",
                          "data/sounds/zero.wav: cannot be read (not a regular file)",
                      }));
    // The boot fails as a whole, but the sound that could be read is still there.
    EXPECT_TRUE(Audio::Has("good"));
    fs::remove_all(dir);
}

// The engine reads the sounds beside the scenes; a faulty sound is still reported first and
// alone, and the scenes' own faults when the sounds are sound.
TEST(AudioBoot, TheEngineReportsSoundFaultsAloneAndThenTheScenes) {
    // "data" does not exist yet inside the temporary folder; the copy creates it, and the last
    // line removes its parent and everything with it.
    const fs::path dir = fs::path(testing::MakeTempDir("boot-sounds")) / "data";
    fs::copy(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes", dir, fs::copy_options::recursive);
    fs::create_directories(dir / "sounds");
    WriteFile(dir / "sounds" / "bad.ogg", {'n', 'o'});
    // A comma after the end of the document makes it malformed, so the first boot meets a bad
    // sound and a bad scene list together.
    std::ofstream(dir / "scenes" / "build.json", std::ios::app) << ",";
    // Each call builds a new engine from the folder as it is at that moment. Audio::Has is asked
    // before the engine is reset, while its sounds are still loaded, and success needs both the
    // boot and the sound "good".
    auto boot = [&](std::vector<std::string>& errors) {
        testing::EngineFixture f;
        f.options.dataDir = dir.string();
        f.NewEngine();
        const bool ok = f.engine->Boot(errors);
        const bool heard = Audio::Has("good");
        f.engine.reset();
        return ok && heard;
    };
    std::vector<std::string> errors;
    EXPECT_FALSE(boot(errors));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "data/sounds/bad.ogg: not an Ogg Vorbis stream this decoder can read"}));

    fs::remove(dir / "sounds" / "bad.ogg");
    WriteFile(dir / "sounds" / "good.wav", Wav(1, 44100, 16, {1, 2}));
    errors.clear();
    // With the sound repaired, the scene fault that was there all along comes to light, and it is
    // the only one.
    EXPECT_FALSE(boot(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("data/scenes/build.json: malformed JSON"), std::string::npos)
        << errors[0];

    // The damaged file is still in place, and copy_file fails on an existing target unless it is
    // told to overwrite.
    fs::copy_file(OPENHOUSE_SOURCE_DIR "/tests/platform/data_scenes/scenes/build.json",
                  dir / "scenes" / "build.json", fs::copy_options::overwrite_existing);
    errors.clear();
    EXPECT_TRUE(boot(errors)) << (errors.empty() ? "" : errors.front());
    fs::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace openhouse
