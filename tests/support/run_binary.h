// Runs the openhouse executable as a player's shell would, with a changed environment and a
// time limit, and collects its exit status and everything it printed.
//
//   RunResult r = RunOpenhouse("--frames 3", "env -u DISPLAY");
//   EXPECT_EQ(r.exitCode, 3) << r.output;
//
// A run stopped by the limit reads as exit code 124 (timeout's own); a signal as -1.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/engine_fixture.h"

namespace openhouse::testing {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// `environment` goes before the command: "env -u DISPLAY SDL_VIDEODRIVER=dummy", or "".
inline RunResult RunOpenhouse(const std::string& args, const std::string& environment = "",
                              int limitSeconds = 60) {
    const std::string dir = MakeTempDir("run");
    const std::string out = dir + "/output.txt";
    const std::string cmd = environment + " timeout " + std::to_string(limitSeconds) + " " +
                            OPENHOUSE_TEST_BINARY + " " + args + " >" + out + " 2>&1";
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    std::filesystem::remove_all(dir);
    return r;
}

// The same, muted (a test machine has no one listening and often no sound device), with what
// it printed left in `log` for a failing test to show; the exit status, or -1 for a signal.
inline int RunOpenhouseLogged(const std::string& args, const std::string& log) {
    const std::string cmd =
        std::string(OPENHOUSE_TEST_BINARY) + " --mute " + args + " >" + log + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace openhouse::testing
