#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exitStatus = -1;  // -1 when the program did not exit normally or was stopped
    std::string out;
    std::string err;
};

// Runs `argv` in `workingDir` with exactly the environment `environment` ("NAME=value"),
// `input` as its whole standard input, and both outputs captured. A program still running
// after `timeoutSeconds` is killed.
ProgramRun runProgram(const std::vector<std::string>& argv, std::string_view input,
                      const std::vector<std::string>& environment, const std::string& workingDir,
                      int timeoutSeconds = 60);

}  // namespace testsupport
