// Runs the openhouse executable as a player's shell would, always under a time limit, and
// collects its exit status and everything it printed. Every test that starts the game goes
// through here, so none can hang the suite.
//
//   RunResult r = RunOpenhouse("--frames 3", "env -u DISPLAY");
//   EXPECT_EQ(r.exitCode, 3) << r.output;
//
// A run stopped by the limit reads as exit code 124 (timeout's own, or 137 when it had to be
// killed); a run ended by a signal as 128 plus the signal's number.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/engine_fixture.h"

namespace openhouse::testing {

// Far past any healthy run, sanitizers included, and short of CTest's own limit, so a hang is
// reported here with what the game printed.
constexpr int kRunLimitSeconds = 240;

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// The one runner: `environment` goes before the command ("env -u DISPLAY", or ""), and what
// the game prints goes to `outputFile`. The exit status as above; -1 when no shell ran.
inline int RunOpenhouseInto(const std::string& args, const std::string& environment,
                            const std::string& outputFile, int limitSeconds) {
    const std::string cmd = environment + " timeout -k 5 " + std::to_string(limitSeconds) + " " +
                            OPENHOUSE_TEST_BINARY + " " + args + " >" + outputFile + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline RunResult RunOpenhouse(const std::string& args, const std::string& environment = "",
                              int limitSeconds = kRunLimitSeconds) {
    const ScopedTempDir dir("run");
    const std::string out = dir.path() + "/output.txt";
    RunResult r;
    r.exitCode = RunOpenhouseInto(args, environment, out, limitSeconds);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

// The same, muted (a test machine has no one listening and often no sound device), with what
// it printed left in `log` for a failing test to show; the exit status.
inline int RunOpenhouseLogged(const std::string& args, const std::string& log,
                              int limitSeconds = kRunLimitSeconds) {
    return RunOpenhouseInto("--mute " + args, "", log, limitSeconds);
}

}  // namespace openhouse::testing
