// Reading music scores and rendering them, a block at a time, into a seamless loop.
//
// Sections: the score's JSON (ParseMusicScore and its readers), the notes of a part, the
// renderer (tables, blocks, one note's samples).
#include "platform/services/music_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/services/audio.h"

namespace openhouse {

namespace {

// Turns a score's text into timed notes, then mixes those notes into 16-bit samples.
// ParseMusicScore checks the text and hands the parsed document to ScoreReader, which reads tempo,
// instruments and phrases before the parts, because a part needs the step length, the instrument
// indices and phrases whose bars are already checked. MusicSynth builds its wave tables and fixes
// the loop length when constructed. RenderUpTo then advances block by block, and RenderBlock has
// AddNote sum each note into block_ before it fills that stretch of samples_. Only rendered_ says
// how far the samples are filled.
constexpr double kRate = Audio::kSampleRate;
constexpr size_t kTableSize = 2048;
constexpr double kLongestLoop = 600;  // seconds: a loop past ten minutes is a typing error
constexpr double kTwoPi = 6.283185307179586;

// --- the score's JSON ------------------------------------------------------------------------

// Reads one score; every fault is added to `errors` with its JSON pointer.
class ScoreReader {
public:
    ScoreReader(std::string file, std::vector<std::string>& errors)
        : file_(std::move(file)), errors_(errors) {}

    bool Read(const Json& doc, MusicScore& out);

private:
    // Records a fault without stopping anything: callers decide whether to go on and gather more.
    // An empty pointer means the whole document and is shown as "/".
    void Fault(const std::string& pointer, const std::string& what) {
        errors_.push_back(file_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + what);
    }
    // Only the keys given; anything else is a fault, as everywhere in the game's data.
    bool Keys(const Json& j, const std::string& at, std::initializer_list<const char*> known);
    // With lowOpen the bound lo itself is refused. `out` is set even when the result is false.
    bool Number(const Json& j, const std::string& at, const char* key, double lo, double hi,
                double fallback, double& out, bool lowOpen = false);
    bool Integer(const Json& j, const std::string& at, const char* key, int lo, int hi,
                 int fallback, int& out);
    bool Instrument(const Json& j, const std::string& at, MusicInstrument& out);
    bool Part(const Json& j, const std::string& at, const std::map<std::string, int32_t>& names,
              const Json& phrases, double stepSeconds, size_t& partSteps,
              std::vector<MusicNote>& notes);

    std::string file_;
    // Belongs to the caller and must outlive the reader. Messages are appended and earlier ones
    // are kept.
    std::vector<std::string>& errors_;
};

// A bound as written in a score: 20, 0.5.
std::string Shortest(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A bar's steps: its tokens between white space.
std::vector<std::string> Tokens(const std::string& bar) {
    std::vector<std::string> out;
    std::string token;
    for (char c : bar) {
        // The cast matters: std::isspace is undefined for a negative char, which bytes above 127
        // can be where char is signed.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            token += c;
        } else if (!token.empty()) {
            // A moved-from string has an unspecified value, so the clear() that follows is what
            // makes the next token start empty.
            out.push_back(std::move(token));
            token.clear();
        }
    }
    // A bar need not end in white space, so its last token is still pending here.
    if (!token.empty()) out.push_back(std::move(token));
    return out;
}

// Escapes a key for use as one step of a JSON pointer, where "/" separates steps: "a/b~c" becomes
// "a~1b~0c". Going through the input once keeps the "~" of an inserted "~1" from being escaped
// again.
std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Reports each unknown key instead of stopping at the first. A true result also tells the caller
// that j is an object, which the lookups after it depend on.
bool ScoreReader::Keys(const Json& j, const std::string& at,
                       std::initializer_list<const char*> known) {
    if (!j.is_object()) {
        Fault(at, "expected an object");
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool found = false;
        for (const char* k : known) found = found || it.key() == k;
        if (!found) {
            Fault(at + "/" + Escape(it.key()), "unknown key");
            ok = false;
        }
    }
    return ok;
}

// A missing key is no fault and yields the fallback, so a required key needs its own test, as Read
// does for tempo. `out` gets the fallback before any check, so a caller may go on with a usable
// value after a fault.
bool ScoreReader::Number(const Json& j, const std::string& at, const char* key, double lo,
                         double hi, double fallback, double& out, bool lowOpen) {
    out = fallback;
    auto it = j.find(key);
    if (it == j.end()) return true;
    const std::string where = at + "/" + key;
    if (!it->is_number()) {
        Fault(where, "expected a number");
        return false;
    }
    const double v = it->get<double>();
    // For decay, read with lowOpen from 0 to 60, a 0 is refused while 0.001 and 60 pass.
    if (!(lowOpen ? v > lo : v >= lo) || v > hi) {
        Fault(where, "expected a number " +
                         (lowOpen ? "above " + Shortest(lo) + ", at most " + Shortest(hi)
                                  : "from " + Shortest(lo) + " to " + Shortest(hi)) +
                         ", found " + it->dump());
        return false;
    }
    out = v;
    return true;
}

// Follows the same contract as Number, but accepts only values written as integers: 4 passes and
// 4.0 does not.
bool ScoreReader::Integer(const Json& j, const std::string& at, const char* key, int lo, int hi,
                          int fallback, int& out) {
    out = fallback;
    auto it = j.find(key);
    if (it == j.end()) return true;
    const std::string where = at + "/" + key;
    // The range is tested in 64 bits before narrowing. Otherwise 4294967300 could shrink to 4 as
    // an int and pass for a valid count.
    if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi) {
        Fault(where, "expected a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", found " + it->dump());
        return false;
    }
    out = static_cast<int>(it->get<int64_t>());
    return true;
}

// Goes on after a bad level or number so that one run reports them all. When the result is false,
// `out` may be partly filled.
bool ScoreReader::Instrument(const Json& j, const std::string& at, MusicInstrument& out) {
    if (!Keys(j, at, {"harmonics", "attack", "decay", "release", "bright", "gain"})) return false;
    bool ok = true;
    auto h = j.find("harmonics");
    if (h == j.end() || !h->is_array() || h->empty() || h->size() > 16) {
        Fault(at + "/harmonics", "expected a list of 1 to 16 levels");
        ok = false;
    } else {
        for (size_t i = 0; i < h->size(); ++i) {
            const Json& v = (*h)[i];
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) {
                Fault(at + "/harmonics/" + std::to_string(i), "expected a level from 0 to 1");
                ok = false;
            } else {
                out.harmonics.push_back(v.get<float>());
            }
        }
        // Tested only when each level was valid, so one mistake does not give two messages.
        if (ok && std::all_of(out.harmonics.begin(), out.harmonics.end(),
                              [](float v) { return v == 0; })) {
            Fault(at + "/harmonics", "expected at least one level above 0");
            ok = false;
        }
    }
    double attack, decay, release, bright, gain;
    // Number stands to the left of && so that it runs even when ok is already false. The other way
    // round, an earlier fault would skip the call, hide further faults and leave the variable
    // unset for the casts below.
    ok = Number(j, at, "attack", 0, 10, 0.01, attack) && ok;
    // The low bound is open because AddNote divides by the decay time.
    ok = Number(j, at, "decay", 0, 60, 1, decay, true) && ok;
    ok = Number(j, at, "release", 0, 10, 0.1, release) && ok;
    ok = Number(j, at, "bright", 0, 60, 0, bright) && ok;
    ok = Number(j, at, "gain", 0, 4, 1, gain) && ok;
    out.attack = static_cast<float>(attack);
    out.decay = static_cast<float>(decay);
    out.release = static_cast<float>(release);
    out.bright = static_cast<float>(bright);
    out.gain = static_cast<float>(gain);
    return ok;
}

// The notes of one part, from its phrases' bars. A token is one step: a note ("E5"), a chord
// ("C4+E4+G4"), "-" to hold what sounds, or "." for silence. Holds before the part's first
// note or rest carry its last note across the loop's seam.
bool ScoreReader::Part(const Json& j, const std::string& at,
                       const std::map<std::string, int32_t>& names, const Json& phrases,
                       double stepSeconds, size_t& partSteps, std::vector<MusicNote>& notes) {
    if (!Keys(j, at, {"instrument", "play"})) return false;
    auto inst = j.find("instrument");
    if (inst == j.end() || !inst->is_string() || !names.count(inst->get<std::string>())) {
        Fault(at + "/instrument", "expected the name of an instrument of /instruments");
        return false;
    }
    const int32_t instrument = names.at(inst->get<std::string>());
    auto play = j.find("play");
    if (play == j.end() || !play->is_array() || play->empty()) {
        Fault(at + "/play", "expected a list of phrase names, at least one");
        return false;
    }
    bool ok = true;
    // The phrases are joined into one row of steps, so phrase borders vanish: a "-" that opens a
    // phrase holds the note that ended the phrase before it.
    std::vector<std::string> tokens;
    for (size_t p = 0; p < play->size(); ++p) {
        const Json& name = (*play)[p];
        const std::string where = at + "/play/" + std::to_string(p);
        if (!name.is_string() || !phrases.contains(name.get<std::string>())) {
            Fault(where, "expected the name of a phrase of /phrases");
            ok = false;
            // Goes on to the next name so that each bad one is reported; the return after the loop
            // stops the part.
            continue;
        }
        // Every bar was checked for its number of steps with the phrases.
        for (const Json& bar : phrases[name.get<std::string>()])
            for (std::string& t : Tokens(bar.get<std::string>())) tokens.push_back(std::move(t));
    }
    if (!ok) return false;
    partSteps = tokens.size();
    // `notes` already holds the earlier parts' notes. A fault further down cuts the list back to
    // this size, so a failed part leaves none of its own behind.
    const size_t first = notes.size();
    std::vector<size_t> sounding;  // indices into notes of what this step holds
    size_t leadingHolds = 0;
    bool begun = false;
    // Closes what is sounding at the given step, which fixes the lengths. With steps of 0.25 s,
    // "C4 - - E4" starts C4 at 0 and closes it at step 3, so its length is 0.75 s. The notes of a
    // chord share one start and one end.
    auto end = [&](size_t step) {
        for (size_t i : sounding)
            notes[i].length = static_cast<double>(step) * stepSeconds - notes[i].start;
        sounding.clear();
    };
    for (size_t step = 0; step < tokens.size(); ++step) {
        const std::string& t = tokens[step];
        if (t == "-") {
            // Later holds need no work: the notes stay in `sounding` and their length is set only
            // when something ends them. A rest also counts as having begun, so holds after it are
            // not leading ones.
            if (!begun) ++leadingHolds;
            continue;
        }
        begun = true;
        end(step);
        if (t == ".") continue;
        size_t from = 0;
        // The test is <= so that a trailing plus is caught: "C4+" leaves `from` equal to the size,
        // the name read there is empty, and NoteFrequency refuses it. With < the token would pass
        // as plain C4.
        while (from <= t.size()) {
            size_t plus = t.find('+', from);
            if (plus == std::string::npos) plus = t.size();
            const std::string name = t.substr(from, plus - from);
            const float f = NoteFrequency(name);
            if (f <= 0) {
                Fault(at + "/play", "step " + std::to_string(step + 1) +
                                        ": expected a note such as C4, F#3 or Bb2, a chord such as "
                                        "C4+E4+G4, \"-\" or \".\", found \"" +
                                        t + "\"");
                notes.resize(first);
                return false;
            }
            // The length stays 0 until `end` runs for this note. Indices are kept instead of
            // pointers because push_back may move the list.
            notes.push_back({static_cast<double>(step) * stepSeconds, 0, f, instrument});
            sounding.push_back(notes.size() - 1);
            from = plus + 1;
        }
    }
    // `sounding` is empty here when the part closes on a rest or consists of holds alone, so there
    // is nothing to carry over the seam.
    if (leadingHolds > 0 && sounding.empty()) {
        Fault(at + "/play",
              "its first steps hold a note across the loop's seam, but its last step sounds none");
        notes.resize(first);
        return false;
    }
    // Leading holds extend the last note past the loop's end. In "- C4 - -" the note starts at
    // step 1 and ends at step 4 + 1 = 5, four steps long, and the renderer plays the fourth at the
    // start of the loop.
    end(tokens.size() + leadingHolds);
    return true;
}

// Works in two stages. Faults in the head, instruments and phrases are gathered together, and the
// parts are read only if there were none, since they index into both and use the step length.
bool ScoreReader::Read(const Json& doc, MusicScore& out) {
    out = MusicScore{};
    if (!Keys(doc, "",
              {"tempo", "beatsPerBar", "stepsPerBeat", "gain", "instruments", "phrases", "parts"}))
        return false;
    bool ok = true;
    double tempo, gain;
    int beatsPerBar, stepsPerBeat;
    // Number would quietly supply 120 for a missing tempo, so its presence is tested apart.
    if (!doc.contains("tempo")) {
        Fault("/tempo", "expected the beats a minute, a number");
        ok = false;
    }
    ok = Number(doc, "", "tempo", 20, 300, 120, tempo) && ok;
    ok = Integer(doc, "", "beatsPerBar", 1, 16, 4, beatsPerBar) && ok;
    ok = Integer(doc, "", "stepsPerBeat", 1, 8, 2, stepsPerBeat) && ok;
    ok = Number(doc, "", "gain", 0, 4, 1, gain) && ok;
    out.gain = static_cast<float>(gain);

    std::map<std::string, int32_t> names;
    auto instruments = doc.find("instruments");
    if (instruments == doc.end() || !instruments->is_object() || instruments->empty()) {
        Fault("/instruments", "expected an object of instruments by name, at least one");
        ok = false;
    } else {
        for (auto it = instruments->begin(); it != instruments->end(); ++it) {
            MusicInstrument inst;
            if (!Instrument(it.value(), "/instruments/" + Escape(it.key()), inst)) ok = false;
            // The index is taken before the push, so it names the slot this instrument is about to
            // fill. A faulty instrument is pushed too, which keeps names and slots in line for the
            // rest of the loop.
            names[it.key()] = static_cast<int32_t>(out.instruments.size());
            out.instruments.push_back(std::move(inst));
        }
    }

    // After a fault in either count its fallback is used, so the bars can still be checked. Both
    // fallbacks give 4 * 2 = 8 steps.
    const int steps = beatsPerBar * stepsPerBeat;
    auto phrases = doc.find("phrases");
    if (phrases == doc.end() || !phrases->is_object() || phrases->empty()) {
        Fault("/phrases", "expected an object of phrases by name, at least one");
        ok = false;
    } else {
        for (auto it = phrases->begin(); it != phrases->end(); ++it) {
            const std::string at = "/phrases/" + Escape(it.key());
            if (!it->is_array() || it->empty()) {
                Fault(at, "expected a list of bars, at least one");
                ok = false;
                continue;
            }
            for (size_t b = 0; b < it->size(); ++b) {
                const Json& bar = (*it)[b];
                // A bar that is not a string counts as 0 tokens, because get<std::string>() would
                // throw on it.
                const size_t count = bar.is_string() ? Tokens(bar.get<std::string>()).size() : 0;
                if (!bar.is_string() || count != static_cast<size_t>(steps)) {
                    Fault(at + "/" + std::to_string(b),
                          "expected a bar of " + std::to_string(steps) +
                              " steps separated by spaces" +
                              (bar.is_string() ? ", found " + std::to_string(count) : ""));
                    ok = false;
                }
            }
        }
    }
    if (!ok) return false;

    // At 120 beats a minute and 2 steps a beat, a step lasts 60 / 120 / 2 = 0.25 s.
    const double stepSeconds = 60.0 / tempo / stepsPerBeat;
    auto parts = doc.find("parts");
    if (parts == doc.end() || !parts->is_array() || parts->empty()) {
        Fault("/parts", "expected a list of parts, at least one");
        return false;
    }
    size_t loopSteps = 0;
    for (size_t p = 0; p < parts->size(); ++p) {
        const std::string at = "/parts/" + std::to_string(p);
        size_t partSteps = 0;
        if (!Part((*parts)[p], at, names, *phrases, stepSeconds, partSteps, out.notes)) {
            ok = false;
            continue;
        }
        // Zero means no part has been accepted yet. An accepted part has at least one step, since
        // its play list, its phrases and their bars cannot be empty.
        if (loopSteps == 0) {
            loopSteps = partSteps;
        } else if (partSteps != loopSteps) {
            // The divisions are exact: each bar was checked to hold `steps` tokens, so a part is a
            // whole number of bars.
            Fault(at + "/play", "plays " + std::to_string(partSteps / steps) +
                                    " bars; every part must be as long as the first, " +
                                    std::to_string(loopSteps / steps) + " bars");
            ok = false;
        }
    }
    out.seconds = static_cast<double>(loopSteps) * stepSeconds;
    if (ok && out.seconds > kLongestLoop) {
        Fault("/parts", "the loop lasts " + std::to_string(static_cast<int>(out.seconds)) +
                            " s; at most " + std::to_string(static_cast<int>(kLongestLoop)) + " s");
        ok = false;
    }
    if (!ok) {
        // Parts read before the fault have already added their notes, so the whole score is reset
        // to leave nothing playable.
        out = MusicScore{};
        return false;
    }
    // Parts append one after another, so the list is ordered only within each part. A stable sort
    // keeps notes that start together in the order of their parts.
    std::stable_sort(out.notes.begin(), out.notes.end(),
                     [](const MusicNote& a, const MusicNote& b) { return a.start < b.start; });
    return true;
}

}  // namespace

bool ParseMusicScore(const std::string& text, const std::string& file, MusicScore& out,
                     std::vector<std::string>& errors) {
    out = MusicScore{};
    std::string why;
    if (!CheckJsonText(text, why)) {
        errors.push_back(file + ": " + why);
        return false;
    }
    // Parsing with exceptions off returns a discarded value on failure. That is not an object, so
    // Read would report it as a fault instead of throwing.
    return ScoreReader(file, errors).Read(Json::parse(text, nullptr, false), out);
}

// Counts semitones from A4, then applies 440 * 2^(semis / 12). Bb2 is 2 - 1 = 1, less 24 for two
// octaves, so -23, about 116.5 Hz.
float NoteFrequency(const std::string& name) {
    // Octave numbers change at C, so within one octave C to G lie below A, and only B lies above
    // it.
    static const int kSteps[7] = {0, 2, -9, -7, -5, -4, -2};  // A B C D E F G from A
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
    int semis = kSteps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++semis, ++at;
    } else if (name[at] == 'b') {
        --semis, ++at;
    }
    // Exactly one octave digit from 0 to 8 must remain, which refuses "C#", "C10" and "C-1". The
    // length is compared first, so a name that ends after its accidental stops there.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return 0;
    semis += (name[at] - '4') * 12;
    return static_cast<float>(440.0 * std::pow(2.0, semis / 12.0));
}

// --- the renderer ------------------------------------------------------------------------------

MusicSynth::MusicSynth(MusicScore score) : score_(std::move(score)) {
    // Tables are added in the order of the instruments, so a note's instrument index serves for
    // both lists.
    for (const MusicInstrument& inst : score_.instruments) {
        Table t;
        // The extra point closes the cycle, so interpolation can read entry i + 1 at the last step
        // without wrapping.
        t.full.assign(kTableSize + 1, 0.0f);
        t.pure.assign(kTableSize + 1, 0.0f);
        float sum = 0;
        for (float level : inst.harmonics) sum += level;
        // Dividing by the sum of the levels keeps the full wave within -1 to 1, however many
        // harmonics there are. Levels 1, 0.5 and 0.5 act as 0.5, 0.25 and 0.25. A sum of 0 gives a
        // silent table instead of a division by zero.
        const float norm = sum > 0 ? 1.0f / sum : 0.0f;
        for (size_t i = 0; i <= kTableSize; ++i) {
            const double phase = kTwoPi * static_cast<double>(i) / kTableSize;
            double v = 0;
            for (size_t h = 0; h < inst.harmonics.size(); ++h)
                v += inst.harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
            t.full[i] = static_cast<float>(v) * norm;
            // Mellowed to the fundamental with the same loudness the note starts with.
            t.pure[i] = static_cast<float>(std::sin(phase));
        }
        tables_.push_back(std::move(t));
    }
    frames_ = static_cast<size_t>(std::llround(score_.seconds * kRate));
}

void MusicSynth::RenderUpTo(size_t frame) {
    // Asking for more than the loop holds just completes it.
    frame = std::min(frame, frames_);
    // Both buffers are made at the first request above 0. samples_ gets its full length at once,
    // so later renders only fill it in.
    if (frame > 0 && samples_.empty()) {
        samples_.assign(frames_, 0);
        block_.resize(kBlockFrames);
    }
    // Whole blocks are rendered, so more may be ready than was asked: 1500 runs to 2048 in a long
    // enough loop, and a later call for 2000 does nothing. The last block stops at the loop's end
    // and may be short.
    while (rendered_ < frame) {
        const size_t to = std::min(rendered_ + kBlockFrames, frames_);
        RenderBlock(rendered_, to);
        rendered_ = to;
    }
}

void MusicSynth::RenderBlock(size_t from, size_t to) {
    std::fill(block_.begin(), block_.end(), 0.0f);
    const double loop = static_cast<double>(frames_);
    for (const MusicNote& n : score_.notes) {
        const double start = n.start * kRate;
        // A note still ringing at the loop's end rings on at its start.
        AddNote(n, start, from, to);
        // The same note one loop earlier. In a loop of 88200 frames, a note that starts at 80000
        // and sounds for 10000 is placed at -8200 here and fills frames 0 to 1799.
        AddNote(n, start - loop, from, to);
    }
    for (size_t f = from; f < to; ++f) {
        // Overlapping notes can add up beyond full scale. The clamp comes before the conversion
        // because a larger value would not fit in 16 bits.
        const float v = std::clamp(block_[f - from] * score_.gain, -1.0f, 1.0f) * 32767.0f;
        samples_[f] = static_cast<int16_t>(std::lround(v));
    }
}

// The note's samples that fall in [from, to), for a note starting at frame `noteStart`.
void MusicSynth::AddNote(const MusicNote& n, double noteStart, size_t from, size_t to) {
    const MusicInstrument& inst = score_.instruments[static_cast<size_t>(n.instrument)];
    const double off = n.length * kRate;  // frames from the note's start to its release
    // At least one frame, since the fade below divides by it. The attack gets the same floor.
    const double release = std::max(1.0, inst.release * kRate);
    const double last = off + release;
    // The start may fall between frames, or before 0 for the wrapped copy. Rounding up gives the
    // first whole frame inside the note, so t0 is never negative: a start of 100.4 gives frame 101
    // and a t0 of 0.6.
    const double first = std::max(static_cast<double>(from), std::ceil(noteStart));
    const double stop = std::min(static_cast<double>(to), noteStart + last);
    if (first >= stop) return;
    const Table& table = tables_[static_cast<size_t>(n.instrument)];
    const double attack = std::max(1.0, inst.attack * kRate);
    const double t0 = first - noteStart;  // frames into the note
    // Levels at the first frame, then carried by one multiplication a frame.
    const double decayPerFrame = std::exp(-1.0 / (inst.decay * kRate));
    // No state of a note is kept between blocks. Decay, brightness and phase are each worked out
    // from t0, so a note picks up in this block where the last one left it. Decay stays at 1 until
    // the attack is over.
    double decay = std::exp(-std::max(0.0, t0 - attack) / (inst.decay * kRate));
    const bool bright = inst.bright > 0;
    const double brightPerFrame = bright ? std::exp(-1.0 / (inst.bright * kRate)) : 1.0;
    double upper = bright ? std::exp(-t0 / (inst.bright * kRate)) : 1.0;
    const double step = n.frequency / kRate;
    // Phase counts cycles, and only its fraction is kept, so it always starts in [0, 1).
    double phase = n.frequency * (t0 / kRate);
    phase -= std::floor(phase);
    const float gain = inst.gain;
    // Rounding up includes the last frame before a fractional stop. As stop is at most `to`, the
    // writes stay inside block_.
    const size_t end = static_cast<size_t>(std::ceil(stop));
    double t = t0;
    for (size_t f = static_cast<size_t>(first); f < end; ++f, t += 1) {
        // The position falls between two table entries and is blended from both: phase 0.3 gives
        // 614.4, so 0.6 of entry 614 and 0.4 of entry 615.
        const double at = phase * kTableSize;
        const size_t i = static_cast<size_t>(at);
        const float frac = static_cast<float>(at - static_cast<double>(i));
        const float full = table.full[i] + (table.full[i + 1] - table.full[i]) * frac;
        const float pure = table.pure[i] + (table.pure[i + 1] - table.pure[i]) * frac;
        // The envelope's factors multiply, so a note released during its attack fades from the
        // level it had reached instead of jumping to full.
        double level = decay;
        if (t < attack) level *= t / attack;
        if (t > off) level *= std::max(0.0, 1.0 - (t - off) / release);
        // `upper` slides the sound from the full wave at 1 towards the bare fundamental at 0. With
        // bright at 0 it stays at 1, and the harmonics never fade.
        const float v = pure + (full - pure) * static_cast<float>(upper);
        block_[f - from] += v * static_cast<float>(level) * gain;
        phase += step;
        // Keeps the phase below 1, and so the table index below kTableSize. One subtraction is
        // enough while the frequency is below the sample rate.
        if (phase >= 1) phase -= 1;
        // Matches the starting formula above, which also counts decay only from the end of the
        // attack. The two must change together, or levels would jump at block borders.
        if (t >= attack) decay *= decayPerFrame;
        upper *= brightPerFrame;
    }
}

}  // namespace openhouse
