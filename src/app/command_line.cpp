// Command-line parsing for the game executable.
#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/services/analytics_upload.h"

namespace openhouse {

namespace {
// strtoll and strtoull skip leading blanks and take signs (strtoull even turns " -5" into a
// huge value), so the text must start with a digit, or a minus where negatives are allowed.
bool StartsAsNumber(const char* text, bool allowMinus) {
    // A missing text counts as no number, so the parsers that call this need no null test of their
    // own.
    if (!text) return false;
    // A lone "-" moves on to the terminating zero, which is no digit, and is refused.
    if (allowMinus && *text == '-') ++text;
    // isdigit is undefined for negative values, which a plain char can hold for bytes above 127;
    // the cast keeps such bytes in range.
    return std::isdigit(static_cast<unsigned char>(*text)) != 0;
}
// Reads a whole decimal number within min and max, both included. out is written only on success,
// so a caller's earlier value survives a refusal.
bool ParseInt(const char* text, int64_t min, int64_t max, int64_t& out) {
    if (!StartsAsNumber(text, true)) return false;
    // strtoll sets errno on overflow but never clears it, so a stale error from an earlier call
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // Each test catches a different mistake: errno a number too big for long long, *end trailing
    // text as in "12x", and the last two a number outside the caller's range.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}
// Takes the whole unsigned 64-bit range: 18446744073709551615 passes, and one more sets errno and
// is refused.
bool ParseSeed(const char* text, uint64_t& out) {
    if (!StartsAsNumber(text, false)) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}
// "540x960": two whole numbers from 64 to 16384 (points).
bool ParseWindowSize(const char* text, int32_t& w, int32_t& h) {
    // Splits at the first x. In "540x960x2" the second half is then "960x2", which ParseInt
    // refuses for its trailing text.
    const char* x = text ? std::strchr(text, 'x') : nullptr;
    if (!x) return false;
    // ParseInt wants the text to end right after the digits, so the width is copied out without
    // the "x960" behind it. For "x960" the copy is empty and is refused as no number.
    const std::string width(text, x);
    int64_t a = 0, b = 0;
    // Both halves go to locals first, so a bad height does not leave a new width beside the old
    // height.
    if (!ParseInt(width.c_str(), 64, 16384, a) || !ParseInt(x + 1, 64, 16384, b)) return false;
    w = static_cast<int32_t>(a), h = static_cast<int32_t>(b);
    return true;
}
// "59,0,34,0": top, right, bottom and left, whole points from 0 to 4096.
bool ParseSafeArea(const char* text, SafeInsets& out) {
    // The order of these pointers is the order of the numbers in the text; changing one means
    // changing the usage text and the error message too.
    float* sides[] = {&out.top, &out.right, &out.bottom, &out.left};
    std::string rest = text ? text : "";
    for (size_t i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        // The first three numbers must be followed by a comma and the fourth must not. "59,0,34"
        // fails at i == 2 for want of a comma, and "1,2,3,4,5" fails at i == 3 for having one.
        if ((comma == std::string::npos) != (i == 3)) return false;
        // For the last number comma is npos, and substr then takes everything that remains.
        const std::string part = rest.substr(0, comma);
        int64_t v = 0;
        // Sides are stored as they are read: "59,0,x,0" is refused with top and right already set,
        // so a caller must drop the insets on false.
        if (!ParseInt(part.c_str(), 0, 4096, v)) return false;
        *sides[i] = static_cast<float>(v);
        // With a comma at the very end, as in "1,2,3,", this yields an empty rest, which the next
        // round refuses as no number.
        if (comma != std::string::npos) rest = rest.substr(comma + 1);
    }
    return true;
}
}  // namespace

// main prints this to stderr after a parse error and to stdout for --help. The statuses 4 and 5
// named at the end must agree with kExitProgressNotSaved and kExitSaveFolderInUse.
const char* UsageText() {
    return "usage: openhouse [options]\n"
           "  (no options)         play in a window (portrait, resizable)\n"
           "  --headless           no window: fixed 60 Hz frames, nothing drawn; with\n"
           "                       --autoplay, --frames N or both\n"
           "  --frames N           stop after N frames\n"
           "  --screenshot FILE    save frame N (with --frames) as PNG and exit\n"
           "  --autoplay           a player bot presses the on-screen controls\n"
           "  --levels N           stop after N completed levels\n"
           "  --seed N             seed every random source (default: time-based)\n"
           "  --trace FILE         one JSON line per level event\n"
           "  --save-dir DIR       settings and analytics files, and cache/\n"
           "                       (default: $XDG_DATA_HOME/openhouse)\n"
           "  --data DIR           authored content (default: the built-in data/)\n"
           "  --dialogue panel|chat  which dialogue screen the level uses\n"
           "                       (default: the one the level is authored with)\n"
           "  --social-offline     the social network fails to start (shows its log line)\n"
           "  --mute               no sound or music (the on-screen switches stay as stored)\n"
           "  --quality LEVEL      low, medium, high or auto (default: auto, fitted to the\n"
           "                       machine's frame times, starting where it settled last)\n"
           "  --analytics-url URL  send the play statistics to this collector (http:// or\n"
           "                       https://; default: the one the build is authored with)\n"
           "  --window WxH         the window's size in points (default: 540x960; headless:\n"
           "                       the size the interface is laid out at)\n"
           "  --safe-area T,R,B,L  points along the top, right, bottom and left edges kept\n"
           "                       clear as a phone's notch and bars are (default: 0,0,0,0)\n"
           "  --help, --version\n"
           "exit status: 0 done; 1 faulty game data, or the window or a screenshot failed;\n"
           "  2 bad command line; 3 no display (run with --headless); 4 a headless run ended\n"
           "  with progress not saved (read-only or full save folder); 5 the save folder is\n"
           "  in use by another game, or its lock (settings.lock) cannot be taken\n";
}

// Fills cl option by option and stops at the first mistake, so on false cl may be half filled and
// only error is of use. A repeated option overwrites its earlier value. Rules that span several
// options wait until after the loop, so the order of options does not matter.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& cl, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Fetches the argument after the current option and moves i onto it, so the loop's own ++i
        // then steps past the value. It is taken as it stands, even if it begins with dashes.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        int64_t n = 0;
        if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--social-offline") {
            cl.socialOffline = true;
        } else if (a == "--mute") {
            cl.mute = true;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // Starting at 1 keeps a given limit apart from the -1 that means no limit, which the
            // checks after the loop rely on.
            if (!ParseInt(v, 1, INT64_MAX / 2, n)) {
                error = "--frames expects a whole number of frames from 1, not \"" +
                        std::string(v) + "\"";
                return false;
            }
            cl.frames = n;
        } else if (a == "--levels") {
            if (!value(v)) return false;
            // The upper bound makes the narrowing to int32_t below lossless.
            if (!ParseInt(v, 1, INT32_MAX, n)) {
                error = "--levels expects a whole number of levels from 1, not \"" +
                        std::string(v) + "\"";
                return false;
            }
            cl.levels = static_cast<int32_t>(n);
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseSeed(v, cl.seed)) {
                error =
                    "--seed expects a non-negative whole number, not \"" + std::string(v) + "\"";
                return false;
            }
            // Tells "--seed 0" apart from no seed at all, since seed is 0 in both cases.
            cl.seeded = true;
        } else if (a == "--dialogue") {
            if (!value(v)) return false;
            const std::string screen = v;
            if (screen != "panel" && screen != "chat") {
                error = "--dialogue expects panel or chat, not \"" + screen + "\"";
                return false;
            }
            cl.dialogue = screen;
        } else if (a == "--screenshot" || a == "--trace") {
            if (!value(v)) return false;
            // An empty string in these fields means the option was not given, so an empty name
            // would silently drop the trace or the screenshot.
            if (!*v) {
                error = a + " expects a file, not an empty name";
                return false;
            }
            (a == "--trace" ? cl.trace : cl.screenshot) = v;
        } else if (a == "--analytics-url") {
            if (!value(v)) return false;
            if (!AnalyticsUpload::IsUsableUrl(v)) {
                error = "--analytics-url expects an http:// or https:// address, not \"" +
                        std::string(v) + "\"";
                return false;
            }
            cl.analyticsUrl = v;
        } else if (a == "--quality") {
            if (!value(v)) return false;
            if (!ParseQualityChoice(v, cl.quality)) {
                error =
                    "--quality expects low, medium, high or auto, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (a == "--window") {
            if (!value(v)) return false;
            if (!ParseWindowSize(v, cl.windowWidth, cl.windowHeight)) {
                error = "--window expects WIDTHxHEIGHT in points from 64 to 16384, not \"" +
                        std::string(v) + "\"";
                return false;
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return false;
            if (!ParseSafeArea(v, cl.safeArea)) {
                error =
                    "--safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole points from 0 to "
                    "4096, not \"" +
                    std::string(v) + "\"";
                return false;
            }
        } else if (a == "--save-dir" || a == "--data") {
            if (!value(v)) return false;
            // An empty folder name is a mistake, not a request for the default.
            if (!*v) {
                error = a + " expects a folder, not an empty name";
                return false;
            }
            (a == "--data" ? cl.dataDir : cl.saveDir) = v;
        } else {
            // Names are compared whole, so "--seed=5" and a stray word without dashes end up here
            // as well.
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // A negative frames can only mean that --frames was not given.
    if (!cl.screenshot.empty() && cl.frames < 0) {
        error = "--screenshot needs --frames N: the frame to save";
        return false;
    }
    if (!cl.screenshot.empty() && cl.headless) {
        error = "--screenshot draws a window; it cannot be used with --headless";
        return false;
    }
    // Headless, nobody presses the controls but the bot: without it and without a frame limit
    // the run would wait on the first screen for ever.
    if (cl.headless && !cl.autoplay && cl.frames < 0) {
        // "--headless --levels 3" gets the first message, plain "--headless" the second;
        // "--headless --frames 600" passes.
        error = cl.levels > 0 ? "--levels without --autoplay never ends headless: nobody plays "
                                "the levels (add --autoplay, or --frames N)"
                              : "--headless without --autoplay or --frames never ends: nobody "
                                "presses the controls (add --autoplay, or --frames N)";
        return false;
    }
    return true;
}

std::string DefaultSaveDir() {
    // A variable that is set but empty counts as unset; otherwise the folder would become
    // "/openhouse" at the root of the file system.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/openhouse";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/openhouse";
    // With neither variable to go by, the folder is relative to the directory the game was started
    // in.
    return "openhouse-save";
}

std::string DefaultDataDir(std::string* looked) {
#ifdef __EMSCRIPTEN__
    // The page packs the data into its own file system.
    (void)looked;
    return "/data";
#else
    std::error_code ec;
    // The link leads to the running executable whatever the current directory or argv[0] is. The
    // error_code form reports failure through ec instead of throwing.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        if (looked) *looked = "the program's own path (unreadable: " + ec.message() + ")";
        // An empty result is how main learns that no data was found; it then prints looked and
        // exits with 1.
        return {};
    }
    // For /opt/game/bin/openhouse these are /opt/game/bin/data and /opt/game/share/openhouse/data,
    // tried in that order.
    const std::filesystem::path candidates[] = {
        exe.parent_path() / "data",
        exe.parent_path().parent_path() / "share" / "openhouse" / "data",
    };
    std::string tried;
    for (const auto& dir : candidates) {
        // Tests for a file the game data holds, not just for the folder, so an unrelated folder
        // named data is passed over. An error in the lookup also counts as not found.
        if (std::filesystem::is_regular_file(dir / "scenes" / "build.json", ec))
            return dir.lexically_normal().string();
        tried += (tried.empty() ? "" : " and ") + dir.lexically_normal().string();
    }
    if (looked) *looked = tried;
    return {};
#endif
}

}  // namespace openhouse
