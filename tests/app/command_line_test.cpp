// The executable's command line: what each argument list parses to, or the error it gives.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The executable's sources are not part of a library, so the parser is built in here.
#include "app/command_line.cpp"

namespace openhouse {
namespace {

// Takes the list by value because it puts a program name in front, where main would find it. The
// count is taken after that insertion, so {"--headless"} reaches the parser as two arguments with
// the option at index 1.
bool Parse(std::vector<const char*> args, CommandLine& cl, std::string& error) {
    args.insert(args.begin(), "openhouse");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), cl, error);
}

TEST(CommandLine, NoArgumentsPlayInAWindowWithDefaults) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({}, cl, error));
    EXPECT_FALSE(cl.headless);
    // The value -1 means that no limit was given. It cannot be mistaken for a parsed one, since
    // --frames and --levels accept whole numbers from 1 only.
    EXPECT_EQ(cl.frames, -1);
    EXPECT_EQ(cl.levels, -1);
    // Whether a seed was given needs its own flag, because 0 is a valid seed and so cannot mean
    // "none".
    EXPECT_FALSE(cl.seeded);
    EXPECT_FALSE(cl.autoplay);
    EXPECT_EQ(cl.screenshot, "");
    EXPECT_EQ(cl.trace, "");
    EXPECT_EQ(cl.saveDir, "");
    EXPECT_EQ(cl.dataDir, "");
    EXPECT_EQ(cl.dialogue, "");
    EXPECT_EQ(cl.quality, QualityChoice::Auto);
    EXPECT_FALSE(cl.help);
    EXPECT_FALSE(cl.version);
    EXPECT_EQ(cl.windowWidth, 540);
    EXPECT_EQ(cl.windowHeight, 960);
    // One sum covers the four insets: it is 0 when all are 0, provided none is negative.
    EXPECT_EQ(cl.safeArea.top + cl.safeArea.right + cl.safeArea.bottom + cl.safeArea.left, 0);
}

// Gives all these options in one call, so it also shows that they don't disturb each other. --help
// and --version don't end the parsing: --window and --safe-area come after them and are still
// read.
TEST(CommandLine, EveryOptionIsRead) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--frames",  "600",        "--autoplay",
                       "--levels",   "3",         "--seed",     "18446744073709551615",
                       "--trace",    "run.jsonl", "--save-dir", "save",
                       "--data",     "content",   "--mute",     "--dialogue",
                       "chat",       "--quality", "low",        "--help",
                       "--version",  "--window",  "844x390",    "--safe-area",
                       "0,47,21,47"},
                      cl, error))
        << error;
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 600);
    EXPECT_TRUE(cl.autoplay);
    EXPECT_EQ(cl.levels, 3);
    EXPECT_TRUE(cl.seeded);
    // This is 2^64 - 1, the largest value an unsigned 64-bit seed can hold. The next number up is
    // among the mistakes below.
    EXPECT_EQ(cl.seed, 18446744073709551615ull);
    EXPECT_EQ(cl.trace, "run.jsonl");
    EXPECT_EQ(cl.saveDir, "save");
    EXPECT_EQ(cl.dataDir, "content");
    EXPECT_TRUE(cl.mute);
    EXPECT_EQ(cl.dialogue, "chat");
    EXPECT_EQ(cl.quality, QualityChoice::Low);
    EXPECT_TRUE(cl.help);
    EXPECT_TRUE(cl.version);
    EXPECT_EQ(cl.windowWidth, 844);
    EXPECT_EQ(cl.windowHeight, 390);
    // The four numbers of "0,47,21,47" go clockwise from the top: top 0, right 47, bottom 21, left
    // 47.
    EXPECT_EQ(cl.safeArea.top, 0);
    EXPECT_EQ(cl.safeArea.right, 47);
    EXPECT_EQ(cl.safeArea.bottom, 21);
    EXPECT_EQ(cl.safeArea.left, 47);
}

TEST(CommandLine, ScreenshotTakesTheFrameOfFrames) {
    CommandLine cl;
    std::string error;
    // --frames follows --screenshot here, so the rule that a screenshot needs a frame can only be
    // judged once the whole list has been read. Seed 0 must still count as given.
    ASSERT_TRUE(Parse({"--screenshot", "shot.png", "--frames", "5", "--seed", "0"}, cl, error))
        << error;
    EXPECT_EQ(cl.screenshot, "shot.png");
    EXPECT_EQ(cl.frames, 5);
    EXPECT_TRUE(cl.seeded);
    EXPECT_EQ(cl.seed, 0u);

    CommandLine shortHelp;
    // A fresh CommandLine makes sure that the help flag comes from the short form alone.
    ASSERT_TRUE(Parse({"-h"}, shortHelp, error));
    EXPECT_TRUE(shortHelp.help);
}

// Each case must be refused with exactly the expected text, so rewording a message in the parser
// means changing it here too.
TEST(CommandLine, MistakesAreErrorsWithTheirReason) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // The cases go from unknown options and missing values through bad values to combinations that
    // make no sense together. Numbers must be used up entirely and fit their type: "12x", " 5" and
    // "+5" fail, and so does 2147483648, one above the largest 32-bit int. A negative seed is
    // refused rather than wrapped to a huge unsigned one. A fault in a single option is reported
    // before a bad combination: "--headless --frames" complains of the missing value, not of a run
    // that never ends.
    const Case cases[] = {
        {{"--fullscreen"}, "unknown option \"--fullscreen\" (see --help)"},
        {{"headless"}, "unknown option \"headless\" (see --help)"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--levels"}, "--levels needs a value"},
        {{"--seed"}, "--seed needs a value"},
        {{"--trace"}, "--trace needs a value"},
        {{"--save-dir"}, "--save-dir needs a value"},
        {{"--data"}, "--data needs a value"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--dialogue"}, "--dialogue needs a value"},
        {{"--dialogue", "Chat"}, "--dialogue expects panel or chat, not \"Chat\""},
        {{"--dialogue", "imessage"}, "--dialogue expects panel or chat, not \"imessage\""},
        {{"--quality"}, "--quality needs a value"},
        {{"--quality", "ultra"}, "--quality expects low, medium, high or auto, not \"ultra\""},
        {{"--frames", "0"}, "--frames expects a whole number of frames from 1, not \"0\""},
        {{"--frames", "-5"}, "--frames expects a whole number of frames from 1, not \"-5\""},
        {{"--frames", "12x"}, "--frames expects a whole number of frames from 1, not \"12x\""},
        {{"--frames", ""}, "--frames expects a whole number of frames from 1, not \"\""},
        {{"--frames", " 5"}, "--frames expects a whole number of frames from 1, not \" 5\""},
        {{"--frames", "+5"}, "--frames expects a whole number of frames from 1, not \"+5\""},
        {{"--frames", "99999999999999999999"},
         "--frames expects a whole number of frames from 1, not \"99999999999999999999\""},
        {{"--levels", "0"}, "--levels expects a whole number of levels from 1, not \"0\""},
        {{"--levels", "2147483648"},
         "--levels expects a whole number of levels from 1, not \"2147483648\""},
        {{"--levels", "1.5"}, "--levels expects a whole number of levels from 1, not \"1.5\""},
        {{"--seed", "-1"}, "--seed expects a non-negative whole number, not \"-1\""},
        {{"--seed", " -5"}, "--seed expects a non-negative whole number, not \" -5\""},
        {{"--seed", "seven"}, "--seed expects a non-negative whole number, not \"seven\""},
        {{"--seed", "18446744073709551616"},
         "--seed expects a non-negative whole number, not \"18446744073709551616\""},
        {{"--save-dir", ""}, "--save-dir expects a folder, not an empty name"},
        {{"--data", ""}, "--data expects a folder, not an empty name"},
        {{"--screenshot", "", "--frames", "5"}, "--screenshot expects a file, not an empty name"},
        {{"--trace", ""}, "--trace expects a file, not an empty name"},
        {{"--screenshot", "shot.png"}, "--screenshot needs --frames N: the frame to save"},
        {{"--window", "844"},
         "--window expects WIDTHxHEIGHT in points from 64 to 16384, not \"844\""},
        {{"--window", "844x"},
         "--window expects WIDTHxHEIGHT in points from 64 to 16384, not \"844x\""},
        {{"--window", "10x390"},
         "--window expects WIDTHxHEIGHT in points from 64 to 16384, not \"10x390\""},
        {{"--window", "844x390x2"},
         "--window expects WIDTHxHEIGHT in points from 64 to 16384, not \"844x390x2\""},
        {{"--safe-area", "59,0,34"},
         "--safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole points from 0 to 4096, not "
         "\"59,0,34\""},
        {{"--safe-area", "59,0,34,0,0"},
         "--safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole points from 0 to 4096, not "
         "\"59,0,34,0,0\""},
        {{"--safe-area", "59,-1,34,0"},
         "--safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole points from 0 to 4096, not "
         "\"59,-1,34,0\""},
        {{"--safe-area", "59,,34,0"},
         "--safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole points from 0 to 4096, not "
         "\"59,,34,0\""},
        {{"--screenshot", "shot.png", "--frames", "5", "--headless"},
         "--screenshot draws a window; it cannot be used with --headless"},
        {{"--headless"},
         "--headless without --autoplay or --frames never ends: nobody presses the controls "
         "(add --autoplay, or --frames N)"},
        {{"--headless", "--levels", "2"},
         "--levels without --autoplay never ends headless: nobody plays the levels (add "
         "--autoplay, or --frames N)"},
    };
    for (const Case& c : cases) {
        // Brackets around each argument keep empty ones and leading spaces visible in a failure,
        // as in [--frames][ 5].
        std::string joined;
        for (const char* a : c.args) joined += std::string("[") + a + "]";
        SCOPED_TRACE(joined);
        CommandLine cl;
        std::string error;
        EXPECT_FALSE(Parse(c.args, cl, error));
        // The whole text is compared, which also fixes which message wins when two rules apply:
        // "--headless --levels 2" has neither --autoplay nor --frames, yet must get the message
        // about --levels.
        EXPECT_EQ(error, c.error);
    }
}

// Null and "" are different requests: null removes the variable, while "" leaves it set but empty.
// The last argument of setenv makes it replace an existing value.
void SetOrUnset(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Changes the environment of the whole test process, so the old values must be put back before
// other tests run.
TEST(CommandLine, DefaultSaveFolderFollowsTheEnvironment) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The values are copied because later setenv and unsetenv calls may invalidate what getenv
    // returned. After this, the two pointers serve only to tell whether each variable was set.
    const std::string oldXdg = xdg ? xdg : "", oldHome = home ? home : "";
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME wins when it has text. Set but empty, it counts as unset, and the folder goes
    // under .local/share in HOME. With neither variable, the result is a relative name, which
    // depends on the working directory.
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/openhouse"},
        {"", "/home/p", "/home/p/.local/share/openhouse"},
        {nullptr, "/home/p", "/home/p/.local/share/openhouse"},
        {nullptr, nullptr, "openhouse-save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetOrUnset("XDG_DATA_HOME", c.xdg);
        SetOrUnset("HOME", c.home);
        // The environment must be read on every call: a result remembered from the first case
        // would fail the second. EXPECT rather than ASSERT lets a failed case go on to the
        // restoring lines below.
        EXPECT_EQ(DefaultSaveDir(), c.expected);
    }
    // A variable that was unset is removed again, not left behind as an empty string.
    SetOrUnset("XDG_DATA_HOME", xdg ? oldXdg.c_str() : nullptr);
    SetOrUnset("HOME", home ? oldHome.c_str() : nullptr);
}

// A headless run ends by its frame limit, by the bot's levels, or by the bot playing on.
TEST(CommandLine, AHeadlessRunThatCanEndIsAccepted) {
    // The counterpart of the refused combinations above. --levels without --autoplay is fine once
    // --frames bounds the run, or when there is a window.
    const std::vector<std::vector<const char*>> cases = {
        {"--headless", "--autoplay"},
        {"--headless", "--autoplay", "--levels", "2"},
        {"--headless", "--frames", "30"},
        {"--headless", "--frames", "30", "--levels", "2"},
        {"--levels", "2"},  // in a window, the player plays them
    };
    for (const auto& args : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_TRUE(Parse(args, cl, error)) << error;
    }
}

TEST(CommandLine, SocialOfflineIsASwitchThatTakesNoValue) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({}, cl, error));
    EXPECT_FALSE(cl.socialOffline);
    // --headless comes straight after the switch on purpose. If --social-offline took a value, it
    // would swallow that argument and cl.headless would stay false, as the empty parse left it.
    ASSERT_TRUE(Parse({"--social-offline", "--headless", "--frames", "5"}, cl, error)) << error;
    EXPECT_TRUE(cl.socialOffline);
    EXPECT_TRUE(cl.headless);
}

}  // namespace
}  // namespace openhouse
