// The music made from a score: the game's loop and its seam, how a score is read and
// rendered, and the mixer playing a synthesized track.
#include "platform/services/music_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/json_text.h"
#include "platform/services/audio.h"
#include "platform/services/settings.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;
// Tests music made from a JSON score, from the text to the mixer's output. ParseMusicScore turns
// the text into a MusicScore or a list of errors, MusicSynth renders that score into 16-bit
// samples as far as it is asked to, and Audio plays the result as a loop. Parse and OnePart give
// most tests a valid score in one line, and Rms measures how loud a stretch of samples is. Much of
// the checking is about the seam, where the end of the loop meets its start.
constexpr size_t kHalfSecond = Audio::kSampleRate / 2;

MusicScore Parse(const std::string& text) {
    MusicScore score;
    std::vector<std::string> errors;
    // A score that fails to parse marks the test as failed, but the caller still gets a score back
    // and runs on.
    EXPECT_TRUE(ParseMusicScore(text, "data/music/t.json", score, errors))
        << (errors.empty() ? "" : errors.front());
    return score;
}

// A score of one instrument and one part.
std::string OnePart(const std::string& bars,
                    const std::string& instrument = R"({"harmonics": [1], "release": 0.1})") {
    // `bars` is the inside of a JSON list, quotes included. A bar has 2 beats of 2 steps, so 4
    // steps; at tempo 120 a step lasts 0.25 s and a bar 1 s. Keep the tempo first: the faults test
    // overwrites the three characters from position 10, which are its 120.
    return R"({"tempo": 120, "beatsPerBar": 2, "stepsPerBeat": 2, "instruments": {"i": )" +
           instrument + R"(}, "phrases": {"p": [)" + bars +
           R"(]}, "parts": [{"instrument": "i", "play": ["p"]}]})";
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    // Full scale comes out as 1. The range must lie within the samples and `count` must be above
    // zero, as neither is checked.
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count)) / 32768.0;
}

TEST(MusicLoop, TheGamesLoopLastsOverNinetySecondsWithASeamNobodyHears) {
    std::string text, why;
    const std::string path = OPENHOUSE_SOURCE_DIR "/data/music/music_loop.json";
    ASSERT_TRUE(ReadRegularFile(path, kMaxDataFileBytes, text, why)) << why;
    MusicSynth synth(Parse(text));
    const size_t frames = synth.Frames();
    EXPECT_GE(frames, 90u * Audio::kSampleRate);
    synth.RenderUpTo(frames);
    const auto& s = synth.Samples();
    ASSERT_EQ(s.size(), frames);
    // The last and the first half second are as loud as each other, within a factor of 2.
    const double tail = Rms(s, frames - kHalfSecond, kHalfSecond);
    const double head = Rms(s, 0, kHalfSecond);
    EXPECT_GT(head, 0.02) << "the loop starts with music, not silence";
    // A silent tail would make the ratio infinite and fail as well.
    EXPECT_LE(std::max(head, tail) / std::min(head, tail), 2.0) << head << " " << tail;
    // Across the seam the wave steps no further than it does anywhere inside the loop.
    int largestStep = 0, peak = 0;
    for (size_t i = 1; i < frames; ++i) {
        largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    // The step from the last sample to the first is one the loop above never measures, as it only
    // compares neighbours inside the track. A larger jump here would be heard as a click on each
    // repeat.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
    // A sample that had been cut off at the top would sit at exactly 32767.
    EXPECT_LT(peak, 32767) << "nothing clips";
}

TEST(MusicSynth, ANoteRingingAtTheEndRingsOnAtTheStart) {
    // Four steps of 0.25 s; the last one's release runs past the loop's end.
    MusicSynth ringing(
        Parse(OnePart(R"(". . . A4")", R"({"harmonics": [1], "decay": 5, "release": 0.2})")));
    // The note fills the last step, 0.75 to 1 s, and its 0.2 s release would end at 1.2 s. The
    // loop is 1 s long, so that tail has to be mixed into the first 0.2 s.
    ringing.RenderUpTo(ringing.Frames());
    EXPECT_GT(Rms(ringing.Samples(), 0, 2000), 0.05) << "the release goes on at the start";
    EXPECT_LT(Rms(ringing.Samples(), 13230, 8820), 1e-4) << "and then silence until the note";

    // Held across the seam: the first steps hold the last note, which never stops.
    MusicSynth held(Parse(OnePart(R"("- . . A4")", R"({"harmonics": [1], "decay": 5})")));
    held.RenderUpTo(held.Frames());
    // The level asked for is well above the 0.05 of the release: the note must still be sounding
    // in full here, not fading.
    EXPECT_GT(Rms(held.Samples(), 0, 8000), 0.3);
}

TEST(MusicSynth, RenderingInPiecesMakesTheSameLoop) {
    const std::string text = OnePart(R"("C4+E4 - G4 .", "A3 - - C5")",
                                     R"({"harmonics": [1, 0.5, 0.2], "attack": 0.01,
                                         "decay": 0.3, "release": 0.4, "bright": 0.1})");
    MusicSynth whole(Parse(text)), pieces(Parse(text));
    EXPECT_TRUE(whole.Samples().empty()) << "nothing is made before it is asked for";
    whole.RenderUpTo(whole.Frames());
    // The targets are 1, 778, 1555 and so on, which do not line up with the steps, so pieces break
    // off in the middle of notes. The last target may lie past the end, and the comparison below
    // then requires that nothing extra is made.
    for (size_t at = 1; pieces.Rendered() < pieces.Frames(); at += 777) pieces.RenderUpTo(at);
    EXPECT_EQ(whole.Samples(), pieces.Samples());
    EXPECT_EQ(whole.Frames(), 2u * Audio::kSampleRate) << "two bars of one second";
}

TEST(MusicScore, NotesAreNamedAsOnAKeyboard) {
    struct Case {
        const char* name;
        float hz;
    };
    // A frequency of 0 stands for a refused name: an unknown or lower-case letter, a missing
    // octave, or one that is too high or has two digits.
    for (const Case& c :
         {Case{"A4", 440.0f}, Case{"A3", 220.0f}, Case{"C4", 261.63f}, Case{"F#3", 185.0f},
          Case{"Bb2", 116.54f}, Case{"C8", 4186.0f}, Case{"H4", 0}, Case{"A", 0}, Case{"A9", 0},
          Case{"A#", 0}, Case{"a4", 0}, Case{"A44", 0}})
        EXPECT_NEAR(NoteFrequency(c.name), c.hz, 0.02f) << c.name;
}

TEST(MusicScore, FaultsNameTheFileThePlaceAndWhatWasExpected) {
    const std::string inst = R"({"harmonics": [1]})";
    struct Case {
        std::string text;
        std::string fault;
    };
    // The last two cases leave out beatsPerBar and stepsPerBeat and write bars of 8 steps, so they
    // rely on the defaults as well.
    const Case cases[] = {
        {"[1, 2", "data/music/t.json: malformed JSON at line 1"},
        {R"({"tempo": 120, "beat": 4})", "data/music/t.json: /beat: unknown key"},
        {OnePart(R"(". . . .")").replace(10, 3, "999"),
         "data/music/t.json: /tempo: expected a number from 20 to 300, found 999"},
        {OnePart(R"(". . .")"),
         "data/music/t.json: /phrases/p/0: expected a bar of 4 steps separated by spaces, "
         "found 3"},
        {OnePart(R"(". . X4 .")"),
         "data/music/t.json: /parts/0/play: step 3: expected a note such as C4, F#3 or Bb2, a "
         "chord such as C4+E4+G4, \"-\" or \".\", found \"X4\""},
        {OnePart(R"("- A4 - .")"),
         "data/music/t.json: /parts/0/play: its first steps hold a note across the loop's "
         "seam, but its last step sounds none"},
        {OnePart(R"(". . . .")", R"({"harmonics": []})"),
         "data/music/t.json: /instruments/i/harmonics: expected a list of 1 to 16 levels"},
        {OnePart(R"(". . . .")", R"({"harmonics": [1], "decay": 0})"),
         "data/music/t.json: /instruments/i/decay: expected a number above 0, at most 60, found "
         "0"},
        {R"({"tempo": 120, "instruments": {"i": )" + inst +
             R"(}, "phrases": {"p": [". . . . . . . ."], "q": [". . . . . . . .", )"
             R"(". . . . . . . ."]}, "parts": [{"instrument": "i", "play": ["p"]}, )"
             R"({"instrument": "i", "play": ["q"]}]})",
         "data/music/t.json: /parts/1/play: plays 2 bars; every part must be as long as the "
         "first, 1 bars"},
        {R"({"tempo": 120, "instruments": {"i": )" + inst +
             R"(}, "phrases": {"p": [". . . . . . . ."]}, "parts": [{"instrument": "j", )"
             R"("play": ["p"]}]})",
         "data/music/t.json: /parts/0/instrument: expected the name of an instrument of "
         "/instruments"},
    };
    for (const Case& c : cases) {
        MusicScore score;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseMusicScore(c.text, "data/music/t.json", score, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // Only the start of the message is compared, so an expected text may stop early, as the
        // one for malformed JSON may. The check above keeps front() off an empty list.
        EXPECT_EQ(errors.front().substr(0, c.fault.size()), c.fault) << c.text;
        // A refused score must not hand over notes read before the fault was found.
        EXPECT_TRUE(score.notes.empty());
    }
}

TEST(MusicMixing, ASynthesizedTrackPlaysAsItIsMadeAndLoops) {
    Engine engine{EngineOptions{}};  // the mixer, and the settings with its switches
    const std::string dir = testing::MakeTempDir("music");
    // The stream is a temporary, closed at the end of this statement, so the whole file is written
    // before AddMusic reads it. Its name without the extension becomes the track's id.
    std::ofstream(fs::path(dir) / "tune.json") << OnePart(R"("A4 - - -")");
    std::vector<std::string> errors;
    ASSERT_TRUE(Audio::AddMusic(dir, errors));
    EXPECT_TRUE(Audio::Has("tune"));
    // At full volume the mix should equal the rendered samples, which allows the direct comparison
    // below.
    Audio::SetVolume(AudioChannel::Music, 1.0f);
    Audio::PlayMusic("tune");
    EXPECT_EQ(Audio::Played(), (std::vector<std::string>{"tune"}));

    MusicSynth reference(Parse(OnePart(R"("A4 - - -")")));
    const size_t frames = reference.Frames();
    reference.RenderUpTo(frames);
    // 500 samples more than the loop holds, so that one call to Mix has to cross the seam.
    std::vector<float> out(frames + 500);
    Audio::Mix(out.data(), static_cast<int>(out.size()));
    for (size_t i : {size_t{0}, size_t{1000}, frames - 1, frames, frames + 499}) {
        // Past the end the index wraps: output `frames` is compared with sample 0, and `frames +
        // 499` with sample 499.
        const float want = static_cast<float>(reference.Samples()[i % frames]) / 32768.0f;
        EXPECT_NEAR(out[i], want, 1e-6) << i;
    }
    // A second track of the same id is refused, and so is one a sound already has.
    EXPECT_FALSE(Audio::AddMusic(dir, errors));
    // The same list is passed again, so the newest error is the last one. It names the file under
    // data/music, not under the temporary folder.
    EXPECT_EQ(errors.back(), "data/music/tune.json: a second sound with the id 'tune'");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace openhouse
