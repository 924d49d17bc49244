// What a Windows user downloads: the zip with the program, the badge it shows and how to use
// it; and a program that runs on a bare Windows, importing only Windows' own DLLs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using testsupport::TempDir;

testsupport::ProgramRun runTool(const std::vector<std::string>& argv) {
    return testsupport::runProgram(argv, "", {"PATH=/usr/bin:/bin"}, "/", 120);
}

std::string windowsBuild() {
    return std::filesystem::path(testsupport::wineFromEnvironment().exe).parent_path().string();
}

std::string zipFile() { return windowsBuild() + "/typorin-windows-x64.zip"; }

// The DLLs named in the program's import table, upper-cased.
std::set<std::string> importedDlls(const std::string& exe) {
    const auto run = runTool({"/usr/bin/x86_64-w64-mingw32-objdump", "-p", exe});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::set<std::string> dlls;
    std::istringstream lines(run.out);
    const std::string tag = "DLL Name: ";
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(tag);
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + tag.size());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        dlls.insert(name);
    }
    return dlls;
}

TEST(WindowsPackage, TheProgramImportsOnlyWindowsOwnDlls) {
    // msvcrt.dll is the C runtime every Windows has; libgcc, libstdc++ and winpthread are linked
    // in. The clipboard's user32 functions are bound at run time, so they are no import.
    const std::set<std::string> allowed = {"KERNEL32.DLL", "MSVCRT.DLL", "SHELL32.DLL"};
    const auto dlls = importedDlls(testsupport::wineFromEnvironment().exe);
    ASSERT_TRUE(dlls.contains("KERNEL32.DLL")) << "no import table read";
    for (const auto& dll : dlls) EXPECT_TRUE(allowed.contains(dll)) << dll << " is imported";
}

TEST(WindowsPackage, TheZipHoldsTheProgramTheBadgeAndTheReadmeAtItsTop) {
    const auto list = runTool({"/usr/bin/unzip", "-Z1", zipFile()});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_EQ(list.out, "typorin.exe\ntyporin-undo.exe\nbadge.png\nREADME.txt\n");
}

TEST(WindowsPackage, TheZipUnpacksToTheBuiltProgramAndTheRepositorysBadge) {
    TempDir unpacked;
    const auto run = runTool({"/usr/bin/unzip", "-q", zipFile(), "-d", unpacked.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(testsupport::readFile(unpacked / "typorin.exe") ==
                testsupport::readFile(testsupport::wineFromEnvironment().exe));
    EXPECT_TRUE(testsupport::readFile(unpacked / "badge.png") ==
                testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) + "/badge.png"));

    // Notepad needs CRLF line ends; the text says to keep badge.png beside the program.
    const std::string readme = testsupport::readFile(unpacked / "README.txt");
    std::istringstream lines(readme);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(line.ends_with('\r')) << "line " << count + 1 << ": " << line;
    EXPECT_GT(count, 10);
    EXPECT_NE(readme.find("badge.png beside typorin.exe"), std::string::npos);
}

}  // namespace
