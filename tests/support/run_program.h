#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

// The environment the tests start the program with: `path` as PATH, /tmp as HOME, a UTF-8
// locale, and the sanitizers' options where the tests run under them.
std::vector<std::string> programEnvironment(const std::string& path);

// `env` with `settings` ("NAME=value") put in: a variable already there gets the new value
// after its own, joined by ':' (as the sanitizers' options and LD_PRELOAD take several). When
// a library is preloaded, AddressSanitizer is told that one before its runtime is meant.
std::vector<std::string> withSettings(std::vector<std::string> env,
                                      const std::vector<std::string>& settings);

struct ProgramRun {
    int exitStatus = -1;  // -1 when the program did not exit normally or was stopped
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the program's largest resident set (runProgram only)
};

// Runs `argv` in `workingDir` with exactly the environment `environment` ("NAME=value"),
// `input` as its whole standard input, and both outputs captured. A program still running
// after `timeoutSeconds` is killed.
ProgramRun runProgram(const std::vector<std::string>& argv, std::string_view input,
                      const std::vector<std::string>& environment, const std::string& workingDir,
                      int timeoutSeconds = 60);

// A program started like runProgram but left running, so that its output can be watched
// while the test changes the world around it. Killed when the object goes.
struct RunningProgram {
    RunningProgram(const std::vector<std::string>& argv, std::string_view input,
                   const std::vector<std::string>& environment, const std::string& workingDir);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool running() const;
    // Standard output so far.
    std::string out() const;
    // Waits until `seen(out())` holds; false when `timeoutSeconds` passed first or the
    // program ended.
    bool waitForOutput(const std::function<bool(const std::string&)>& seen,
                       int timeoutSeconds = 30) const;
    // Stops the program (if it still runs) and returns what it printed.
    ProgramRun stop();

    TempDir files;
    pid_t pid = -1;
};

}  // namespace testsupport
