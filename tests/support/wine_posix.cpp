/*
 * Builds the command lines and paths for running the Windows program under Wine from settings in
 * the environment, and lists a program's imported DLLs by parsing what objdump prints.
 */
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/run_program.h"
#include "tests/support/wine.h"

namespace testsupport {

namespace {

std::string required(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so the test stops here with the variable's name.
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) +
                                 " is not set: run these tests through the "
                                 "Windows build's ctest");
    return value;
}

}  // namespace

Wine wineFromEnvironment() {
    return {required("TYPORIN_EXE"), required("TYPORIN_WINE_RUN"), required("TYPORIN_WINE_PREFIX")};
}

std::vector<std::string> wineCommand(const Wine& wine, const std::string& prefix,
                                     const std::vector<std::string>& args) {
    // The script comes first, then the prefix and the program; `prefix` is used, not
    // `wine.prefix`, so a caller can choose another.
    std::vector<std::string> argv = {wine.run, prefix, wine.exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string onDriveZ(const std::string& linuxPath) {
    // Needs an absolute path: "/tmp/a" becomes "Z:\tmp\a".
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::set<std::string> importedDlls(const std::string& exe) {
    const auto run = runProgram({"/usr/bin/x86_64-w64-mingw32-objdump", "-p", exe}, "",
                                {"PATH=/usr/bin:/bin"}, "/", 120);
    // Without this a failed objdump would look like a program with no imports.
    if (run.exitStatus != 0) throw std::runtime_error("objdump -p " + exe + ": " + run.err);
    std::set<std::string> dlls;
    std::istringstream lines(run.out);
    const std::string tag = "DLL Name: ";
    for (std::string line; std::getline(lines, line);) {
        // The tag may stand after an indent: "DLL Name: KERNEL32.dll" yields "KERNEL32.DLL".
        const auto at = line.find(tag);
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + tag.size());
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        dlls.insert(name);
    }
    return dlls;
}

}  // namespace testsupport
