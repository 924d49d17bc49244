#pragma once

#include <set>
#include <string>
#include <vector>

namespace testsupport {

// The Windows program and how to run it under Wine, as the Windows build's CTest tells the
// tests that drive it from Linux: TYPORIN_EXE (typorin.exe), TYPORIN_WINE_RUN (the script that
// runs a Windows program in a given Wine prefix) and TYPORIN_WINE_PREFIX.
struct Wine {
    std::string exe;
    std::string run;
    std::string prefix;
};

// Throws when the Windows build did not say.
Wine wineFromEnvironment();

// The command that starts `wine.exe` with `args` in the Wine prefix `prefix`.
std::vector<std::string> wineCommand(const Wine& wine, const std::string& prefix,
                                     const std::vector<std::string>& args = {});

// A Linux path as Windows programs under Wine see it: the Linux root is drive Z:.
std::string onDriveZ(const std::string& linuxPath);

// The DLLs named in a Windows program's import table, upper-cased, as MinGW's objdump lists them.
std::set<std::string> importedDlls(const std::string& exe);

}  // namespace testsupport
