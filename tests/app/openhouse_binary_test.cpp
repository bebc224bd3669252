// The openhouse executable end to end: exit codes, bad data, the bot's levels, the save folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

using testing::RunResult;

// Passes the arguments as one string and leaves the other parameters of RunOpenhouse at their
// defaults. The test of the time limit calls RunOpenhouse itself because it needs its own limit.
RunResult RunGame(const std::string& args) {
    return testing::RunOpenhouse(args);
}

// A path that can't be opened gives an empty string, not an error, so a missing file shows up in
// the caller as text that was not found.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The save folder is made before each test and removed after it, even when an ASSERT ends the body
// early. Runs within one test share the folder, which lets a second run go on from the first.
class Binary : public ::testing::Test {
protected:
    void SetUp() override { save = testing::MakeTempDir("bin-save"); }
    void TearDown() override { fs::remove_all(save); }
    // Also holds the traces, logs and copied data the tests make, so one remove_all clears
    // everything.
    std::string save;
};

TEST_F(Binary, HelpAndBadOptions) {
    RunResult help = RunGame("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--autoplay"), std::string::npos);
    EXPECT_NE(help.output.find("--mute"), std::string::npos);
    // A bad option ends with 2, which sets it apart from the 1 that faulty game data gives.
    RunResult bad = RunGame("--headless --frames many");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--frames expects a whole number"), std::string::npos);
}

// Every run a test starts ends by its limit at the latest: a game that would play for ever
// is stopped, and the stop reads as timeout's own status.
TEST_F(Binary, ARunPastItsTimeLimitIsStopped) {
    // Neither --levels nor --frames is given, so nothing in the arguments ends the run.
    const std::string forever = "--headless --autoplay --seed 1 --save-dir " + save;
    EXPECT_EQ(testing::RunOpenhouse(forever, "", 1).exitCode, 124);
    EXPECT_EQ(testing::RunOpenhouseLogged(forever, save + "/log.txt", 1), 124);
}

TEST_F(Binary, AutoplayWalksTwoLevelsAndTheNextRunGoesOn) {
    std::string trace = save + "/trace.jsonl";
    RunResult r = RunGame("--headless --autoplay --levels 2 --seed 7 --save-dir " + save +
                          " --trace " + trace);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Transition Camera: InGame"), std::string::npos);
    // settings.json is written with a space after the colon and the trace without one, so each
    // search has to follow the format of its file.
    EXPECT_NE(ReadFile(save + "/settings.json").find("\"Level\": 2"), std::string::npos);
    std::string t = ReadFile(trace);
    EXPECT_NE(t.find("\"event\":\"state\",\"from\":\"Design\",\"to\":\"EndGame\""),
              std::string::npos)
        << t;
    // Progression counts from zero: "00001" is the second level, the last one this run was asked
    // for.
    EXPECT_NE(t.find("\"status\":\"complete\",\"progression\":\"00001\""), std::string::npos) << t;

    // The same save folder with another seed: the level is carried on from settings.json, so 2
    // saved plus 1 played gives the 3 checked below.
    RunResult again = RunGame("--headless --autoplay --levels 1 --seed 8 --save-dir " + save);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(ReadFile(save + "/settings.json").find("\"Level\": 3"), std::string::npos);
}

TEST_F(Binary, TwoLevelsLeaveTheirProgressionEventsQueuedInOrder) {
    std::string trace = save + "/trace.jsonl";
    RunResult r = RunGame("--headless --autoplay --levels 2 --seed 3 --save-dir " + save +
                          " --trace " + trace);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> progression;
    std::vector<int64_t> seqs;
    std::istringstream queue(ReadFile(save + "/analytics-queue.jsonl"));
    std::string line;
    while (std::getline(queue, line)) {
        // With exceptions switched off, a broken line gives a discarded value, which is no object,
        // so the assertion can print the line itself.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        // The seq of every event is kept, whatever its kind, so the numbering check below covers
        // more than the progression events.
        seqs.push_back(j["seq"].get<int64_t>());
        if (j["kind"] == "progression")
            progression.push_back(j["status"].get<std::string>() + " " +
                                  j["progression"].get<std::string>());
    }
    // The run stops just after the third level has started.
    EXPECT_EQ(progression, (std::vector<std::string>{"start 00000", "complete 00000", "start 00001",
                                                     "complete 00001", "start 00002"}));
    // Numbering starts at 1 and has no gaps or repeats in this fresh save folder: the line at
    // index 0 holds seq 1, index 1 holds seq 2.
    for (size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], static_cast<int64_t>(i + 1));
    // The boot, in the trace: loaded, made active, then the boot scene gone.
    std::string t = ReadFile(trace);
    // Trace lines are searched as text, so a smaller offset means an earlier event and comparing
    // offsets checks the order.
    size_t loaded = t.find(R"("event":"boot","step":"loaded","scene":"SampleScene")");
    size_t active = t.find(R"("event":"boot","step":"activated","scene":"SampleScene")");
    size_t unloaded = t.find(R"("event":"boot","step":"boot scene unloaded","scene":"Boot")");
    // Has to come before the comparisons: npos is the largest size_t, so a missing later step
    // would otherwise count as "after" the earlier one.
    ASSERT_NE(loaded, std::string::npos) << t;
    ASSERT_NE(active, std::string::npos);
    ASSERT_NE(unloaded, std::string::npos);
    EXPECT_LT(loaded, active);
    EXPECT_LT(active, unloaded);
    // Without --social-offline the failure line must stay away. The next test asks for that option
    // and expects the line.
    EXPECT_EQ(r.output.find("Failed to Initialize the Facebook SDK"), std::string::npos);
}

TEST_F(Binary, SocialOfflineShowsTheFailureLineAndTheGameGoesOn) {
    RunResult r = RunGame("--headless --frames 60 --social-offline --save-dir " + save);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Failed to Initialize the Facebook SDK"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Environment Loaded!"), std::string::npos) << r.output;
}

// A string field of one trace line ("" when absent), and its frame.
std::string TraceField(const std::string& line, const std::string& key) {
    // The opening quote of the value is part of the search, so a key whose value is a number or a
    // boolean counts as absent. For key "to" the searched text is 6 characters long and the value
    // starts right after it.
    const std::string open = "\"" + key + "\":\"";
    const size_t at = line.find(open);
    if (at == std::string::npos) return "";
    const size_t from = at + open.size();
    return line.substr(from, line.find('"', from) - from);
}
// The line must hold a "frame" key. The 8 is the length of that key with its quotes and colon, and
// strtol stops at the first character after the digits.
long TraceFrame(const std::string& line) {
    return std::strtol(line.c_str() + line.find("\"frame\":") + 8, nullptr, 10);
}

// The headless run plays nothing but records every sound in the trace, at its moment.
TEST_F(Binary, AHeadlessLevelTracesItsSoundsAtTheirMoments) {
    std::string trace = save + "/trace.jsonl";
    RunResult r = RunGame("--headless --mute --autoplay --levels 1 --seed 7 --save-dir " + save +
                          " --trace " + trace);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> sounds;
    // -1 stands for "not seen". The checks on reveal and on the counts below keep two moments that
    // never came from passing as equal.
    long toHouses = -1, choice = -1, chosen = -1, pressAtHouses = -1, reveal = -1;
    std::vector<std::string> expectedPicks, picks;
    long checkouts = 0;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const std::string event = TraceField(line, "event"), id = TraceField(line, "id");
        if (event == "state" && TraceField(line, "to") == "HouseSelect")
            toHouses = TraceFrame(line);
        if (event == "choice") chosen = TraceFrame(line);
        if (event == "pick")
            expectedPicks.push_back(line.find("\"correct\":true") != std::string::npos
                                        ? "dialogue_right"
                                        : "dialogue_wrong");
        if (event == "checkout") ++checkouts;
        // Choices, picks and checkouts are dealt with above. From here on the line is a sound and
        // its id names a data file.
        if (event != "sound") continue;
        // Each traced id must have a file behind it: a .wav or .ogg among the sounds, or a .json
        // among the music.
        EXPECT_TRUE(fs::exists(fs::path(OPENHOUSE_SOURCE_DIR "/data/sounds") / (id + ".wav")) ||
                    fs::exists(fs::path(OPENHOUSE_SOURCE_DIR "/data/sounds") / (id + ".ogg")) ||
                    fs::exists(fs::path(OPENHOUSE_SOURCE_DIR "/data/music") / (id + ".json")))
            << id;
        sounds.push_back(id);
        // Keeps the first reveal, should the sound come more than once.
        if (id == "profile_reveal" && reveal < 0) reveal = TraceFrame(line);
        if (id == "house_choice") choice = TraceFrame(line);
        if (id == "dialogue_right" || id == "dialogue_wrong") picks.push_back(id);
        // toHouses must already be set, so the trace has to hold the state change before the click
        // of the same frame.
        if (id == "button_press" && TraceFrame(line) == toHouses) pressAtHouses = toHouses;
    }
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "music_loop");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "music_loop"), 1)
        << "the reload keeps it on";
    EXPECT_GT(reveal, 0);
    EXPECT_LT(reveal, toHouses) << "the profile is revealed before the houses";
    EXPECT_EQ(pressAtHouses, toHouses) << "\"Show houses\" clicks as it is pressed";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "house_choice"), 1);
    EXPECT_EQ(choice, chosen) << "the choice sounds as the house is chosen";
    // Compares whole lists, so a missing, extra or swapped sound fails as well as a wrong one.
    EXPECT_EQ(picks, expectedPicks) << "each pick sounds right or wrong as it was";
    EXPECT_EQ(expectedPicks.size(), 3u);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "checkout"), checkouts);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "rewards"), 1);
    EXPECT_GT(std::count(sounds.begin(), sounds.end(), "cart_add"), 0);
    // The level's moments: the deal shaken on, the sale on the rewards card, a whoosh for
    // each of the two cuts (to the office, to the house).
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "deal"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sale"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "camera_whoosh"), 2);
    // The search for the sale starts at the rewards sound. As there is exactly one sale, finding
    // it here proves it came after.
    const auto rewards = std::find(sounds.begin(), sounds.end(), "rewards");
    EXPECT_NE(std::find(rewards, sounds.end(), "sale"), sounds.end()) << "the sale on the card";
}

TEST_F(Binary, BrokenSceneStopsTheStartWithItsFault) {
    // A copy of the game's data with one wrong value in the scene.
    std::string data = save + "/data";
    // The fault goes into a copy, so the source data stays as it is for the other tests.
    fs::copy(OPENHOUSE_SOURCE_DIR "/data", data, fs::copy_options::recursive);
    std::string scenePath = data + "/scenes/SampleScene.json";
    std::string scene = ReadFile(scenePath);
    size_t at = scene.find("\"transitionSpeed\"");
    ASSERT_NE(at, std::string::npos);
    size_t colon = scene.find(':', at);
    // The value ends at a comma, a closing brace or a line break, so this also works when it is
    // the last member of its object.
    size_t end = scene.find_first_of(",}\n", colon);
    // The result is still well-formed JSON with text where a number belongs, so the start must
    // fail on the type and not on the syntax.
    scene.replace(colon + 1, end - colon - 1, " \"fast\"");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game reads it.
    std::ofstream(scenePath) << scene;

    // The windowed start reads the data while the window's video starts; it stops the same way.
    std::vector<std::string> modes = {"--headless"};
    // The windowed start is tried where there is a display; elsewhere the headless one stands
    // alone.
    if (std::getenv("DISPLAY")) modes.push_back("");
    for (const std::string& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "windowed" : mode);
        RunResult r = RunGame(mode + " --frames 5 --save-dir " + save + " --data " + data);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("SampleScene.json"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("transitionSpeed"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("expected a number"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(save + "/settings.json"));  // nothing ran
    }
}

TEST_F(Binary, CorruptSettingsAreKeptAsideAndTheGameStarts) {
    std::ofstream(save + "/settings.json") << "{\"Level\": 4";  // cut off mid-write
    RunResult r = RunGame("--headless --frames 30 --save-dir " + save);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("unreadable"), std::string::npos) << r.output;
    // The broken text is kept unchanged under a numbered name, which is 1 in this new folder.
    EXPECT_EQ(ReadFile(save + "/settings.json.corrupt-1"), "{\"Level\": 4");
}

}  // namespace
}  // namespace openhouse
