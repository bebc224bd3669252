// The game's music made from a small score instead of a long recording: a few instruments of
// harmonics with simple envelopes, bars of notes, rendered into one loop at the mixer's rate.
//
//   MusicScore score;  std::vector<std::string> errors;
//   if (!ParseMusicScore(text, "data/music/music_loop.json", score, errors)) report(errors);
//   MusicSynth synth(score);              // nothing rendered yet
//   synth.RenderUpTo(44100);              // the first second; later calls go on from there
//
// A score (data/music/<id>.json, described in docs/authored-data.md) names its instruments,
// its phrases (bars of notes, one token a step) and its parts (an instrument playing phrases
// in order); every part is as long as the loop. The loop is seamless by construction: a note
// still ringing at the loop's end rings on at its start, and a part may hold its last note
// across the seam. Rendering is incremental and deterministic (no random source), so the
// mixer can render just ahead of what it plays: nothing is spent at start-up, and a run that
// plays nothing (headless) renders nothing. The synth owns its samples; not thread-safe (the
// audio service calls it under its lock). Not here: effects, stereo, tempo changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace openhouse {

struct MusicInstrument {
    std::vector<float> harmonics;  // level of harmonic 1, 2, 3...
    float attack = 0.01f;          // seconds to full level
    float decay = 1.0f;            // seconds for the level to fall to 1/e after the attack
    float release = 0.1f;          // seconds to silence once the note ends
    float bright = 0;              // seconds for the upper harmonics to fade to 1/e; 0: never
    float gain = 1;
};

struct MusicNote {
    double start = 0;     // seconds from the loop's start
    double length = 0;    // seconds held, before the release
    float frequency = 0;  // Hz
    int32_t instrument = 0;
};

struct MusicScore {
    double seconds = 0;  // the loop's length
    float gain = 1;      // on the whole mix
    std::vector<MusicInstrument> instruments;
    std::vector<MusicNote> notes;  // by start
};

// Reads a score. False with one message per fault ("<file>: <JSON pointer>: <what was
// expected>"), and `out` then holds nothing to play.
bool ParseMusicScore(const std::string& text, const std::string& file, MusicScore& out,
                     std::vector<std::string>& errors);

// Frequency of a note name such as "A4" (440 Hz), "F#3" or "Bb2"; 0 for anything else.
float NoteFrequency(const std::string& name);

class MusicSynth {
public:
    static constexpr size_t kBlockFrames = 1024;  // rendered at a time

    explicit MusicSynth(MusicScore score);
    MusicSynth(const MusicSynth&) = delete;
    MusicSynth& operator=(const MusicSynth&) = delete;

    size_t Frames() const { return frames_; }  // the loop's length at the mix rate
    size_t Rendered() const { return rendered_; }
    // Renders on until at least `frame` frames (at most the whole loop) are ready.
    void RenderUpTo(size_t frame);
    // 16-bit mono samples at the mix rate: empty until the first render (a track that never
    // plays takes no memory), then Frames() long, of which the first Rendered() hold music.
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    struct Table {
        std::vector<float> full, pure;  // one cycle with every harmonic, and the first alone
    };
    void RenderBlock(size_t from, size_t to);
    void AddNote(const MusicNote& n, double noteStartFrame, size_t from, size_t to);

    MusicScore score_;
    std::vector<Table> tables_;  // one per instrument
    size_t frames_ = 0;
    std::vector<int16_t> samples_;
    std::vector<float> block_;
    size_t rendered_ = 0;
};

}  // namespace openhouse
