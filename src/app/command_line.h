// The command line of the openhouse executable, parsed without side effects.
//
//   CommandLine cl;  std::string error;
//   if (!ParseCommandLine(argc, argv, cl, error)) { print(error); return 2; }
//
// Unknown options, missing values and numbers out of range are errors, never ignored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/render_frame.h"
#include "platform/services/quality.h"

namespace openhouse {

struct CommandLine {
    bool headless = false;
    int64_t frames = -1;  // -1: no limit
    std::string screenshot;
    bool autoplay = false;
    int32_t levels = -1;  // -1: no limit
    bool seeded = false;
    uint64_t seed = 0;
    std::string trace;
    std::string saveDir;  // empty: the default save folder
    std::string dataDir;  // empty: the built-in data folder
    bool socialOffline = false;
    std::string dialogue;  // "panel" or "chat"; empty: the level's authored screen
    bool mute = false;
    QualityChoice quality = QualityChoice::Auto;
    std::string analyticsUrl;                       // empty: the authored collector, if any
    int32_t windowWidth = 540, windowHeight = 960;  // points (a headless run's pixels)
    SafeInsets safeArea;  // points kept clear as if the screen had a notch
    bool help = false;
    bool version = false;
};

// Exit statuses beside 0 (done), 1 (the game data or the window failed), 2 (bad command line)
// and 3 (no display for a window).
constexpr int kExitProgressNotSaved = 4;  // a headless run ended with progress not on disk
constexpr int kExitSaveFolderInUse = 5;   // another game holds the save folder, or none can

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
const char* UsageText();
// $XDG_DATA_HOME/openhouse, else $HOME/.local/share/openhouse, else ./openhouse-save.
std::string DefaultSaveDir();
// The game's data folder found from where the program itself lies, never from where it was
// built: <program's folder>/data (a build folder, moved or not, or an unpacked copy), then
// <program's folder>/../share/openhouse/data (installed under a prefix). Empty, with the
// places looked at in `looked`, when neither holds the game data.
std::string DefaultDataDir(std::string* looked);

}  // namespace openhouse
