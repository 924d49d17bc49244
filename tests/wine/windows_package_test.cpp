// What a Windows user downloads: the zip with the program, the badge it shows, how to use it and
// the licences of what is linked into it, the same bytes from every build of one commit; and a
// program that runs on a bare Windows, importing only Windows' own DLLs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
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

const std::string bom = "\xEF\xBB\xBF";

// A text of the zip as Notepad reads it, back in the repository's form: the byte-order mark
// dropped and CRLF made LF. Fails the test where a line lacks its CR.
std::string windowsText(const std::string& bytes, const std::string& name) {
    EXPECT_TRUE(bytes.starts_with(bom)) << name << " has no byte-order mark";
    std::string text;
    std::istringstream lines(bytes.substr(bytes.starts_with(bom) ? bom.size() : 0));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_TRUE(line.ends_with('\r')) << name << " line " << number << ": " << line;
        if (line.ends_with('\r')) line.pop_back();
        text += line + "\n";
    }
    return text;
}

std::string unpackedFile(const std::string& name) {
    TempDir unpacked;
    const auto run = runTool({"/usr/bin/unzip", "-q", zipFile(), name, "-d", unpacked.path});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return testsupport::readFile(unpacked / name);
}

// The time the build gives the zip's entries: SOURCE_DATE_EPOCH, else the commit's time.
std::time_t sourceDate() {
    if (const char* set = std::getenv("SOURCE_DATE_EPOCH")) return std::atoll(set);
    const auto run = runTool({"/usr/bin/git", "-C", TYPORIN_SOURCE_DIR, "log", "-1", "--format=%ct"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return std::atoll(run.out.c_str());
}

TEST(WindowsPackage, TheProgramImportsOnlyWindowsOwnDlls) {
    // msvcrt.dll is the C runtime every Windows has; libgcc, libstdc++ and winpthread are linked
    // in. The clipboard's user32 functions are bound at run time, so they are no import. The
    // journal's folder comes from shell32's known folders, whose text ole32 frees; the fonts
    // installed by path are read from the registry through advapi32.
    const std::set<std::string> allowed = {"KERNEL32.DLL", "MSVCRT.DLL", "SHELL32.DLL",
                                           "OLE32.DLL", "ADVAPI32.DLL"};
    const auto dlls = testsupport::importedDlls(testsupport::wineFromEnvironment().exe);
    ASSERT_TRUE(dlls.contains("KERNEL32.DLL")) << "no import table read";
    for (const auto& dll : dlls) EXPECT_TRUE(allowed.contains(dll)) << dll << " is imported";
    const char* catalog = std::getenv("TYPORIN_CATALOG_EXE");
    ASSERT_NE(catalog, nullptr);
    for (const auto& dll : testsupport::importedDlls(catalog))
        EXPECT_TRUE(allowed.contains(dll)) << dll << " is imported by typorin-catalog.exe";
}

TEST(WindowsPackage, TheZipHoldsTheProgramTheBadgeAndTheReadmeAtItsTop) {
    const auto list = runTool({"/usr/bin/unzip", "-Z1", zipFile()});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_EQ(list.out,
              "typorin.exe\ntyporin-undo.exe\ntyporin-catalog.exe\nbadge.png\nREADME.txt\n"
              "THIRD-PARTY-NOTICES.txt\n");
}

TEST(WindowsPackage, TheZipUnpacksToTheBuiltProgramAndTheRepositorysBadge) {
    TempDir unpacked;
    const auto run = runTool({"/usr/bin/unzip", "-q", zipFile(), "-d", unpacked.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(testsupport::readFile(unpacked / "typorin.exe") ==
                testsupport::readFile(testsupport::wineFromEnvironment().exe));
    const char* catalog = std::getenv("TYPORIN_CATALOG_EXE");
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(testsupport::readFile(unpacked / "typorin-catalog.exe") ==
                testsupport::readFile(catalog));
    EXPECT_TRUE(testsupport::readFile(unpacked / "badge.png") ==
                testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) + "/badge.png"));
}

TEST(WindowsPackage, TheReadmeIsChineseFirstThenEnglishForNotepad) {
    // Notepad needs CRLF line ends, and the byte-order mark to read UTF-8 on older Windows.
    const std::string readme = windowsText(unpackedFile("README.txt"), "README.txt");
    EXPECT_EQ(readme, testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) +
                                            "/docs/windows-readme.txt"));
    const auto chinese = readme.find("使用方法");
    const auto english = readme.find("How to use it");
    ASSERT_NE(chinese, std::string::npos);
    ASSERT_NE(english, std::string::npos);
    EXPECT_LT(chinese, english);
    EXPECT_NE(readme.find("badge.png beside typorin.exe"), std::string::npos);
    EXPECT_NE(readme.find("Windows 已保护你的电脑"), std::string::npos);
    // FreeType's licence asks for this credit in the documentation.
    EXPECT_NE(readme.find("Portions of this software are copyright © 2022 The FreeType\n"
                          "    Project (www.freetype.org).  All rights reserved."),
              std::string::npos);
}

TEST(WindowsPackage, TheNoticesHoldTheLicenceTextsOfEveryLibraryBuiltForTheProgram) {
    const std::string notices =
        windowsText(unpackedFile("THIRD-PARTY-NOTICES.txt"), "THIRD-PARTY-NOTICES.txt");
    const char* prefix = std::getenv("TYPORIN_WINDOWS_DEPS");
    ASSERT_NE(prefix, nullptr) << "TYPORIN_WINDOWS_DEPS names the Windows libraries' prefix";
    std::ifstream versions(std::string(prefix) + "/VERSIONS");
    int libraries = 0;
    for (std::string package, version; versions >> package >> version;) {
        // Linked into the test and benchmark programs only.
        if (package == "googletest" || package == "benchmark") continue;
        ++libraries;
        EXPECT_NE(notices.find("Debian source package " + package + ", version " + version + "\n"),
                  std::string::npos)
            << package << " has no section";
        const std::string licenses = std::string(prefix) + "/licenses/" + package;
        const auto texts = testsupport::namesIn(licenses);
        EXPECT_TRUE(texts.contains("debian-copyright")) << package;
        for (const auto& name : texts)
            EXPECT_NE(notices.find(testsupport::readFile(licenses + "/" + name)), std::string::npos)
                << package << "'s " << name << " is not in the notices";
    }
    EXPECT_EQ(libraries, 6);  // FreeType, libpng, zlib, Brotli, libdeflate, xxHash

    // typorin-catalog.exe's character tables, made from Unicode's Unihan data.
    EXPECT_NE(notices.find("Debian package unicode-data, version "), std::string::npos);
    EXPECT_NE(notices.find(testsupport::readFile("/usr/share/doc/unicode-data/copyright")),
              std::string::npos)
        << "Unicode's licence is not in the notices";

    // What the static link adds: MinGW-w64's runtime with winpthreads, and GCC's runtime
    // libraries with the exception that lets them go into any program.
    for (const char* part : {"MinGW-w64 runtime and winpthreads\n", "libwinpthread.a",
                             "GCC runtime libraries: libstdc++ and libgcc\n", "libstdc++.a",
                             "GCC RUNTIME LIBRARY EXCEPTION", "GNU GENERAL PUBLIC LICENSE"})
        EXPECT_NE(notices.find(part), std::string::npos) << part;
}

// The link time that the PE header's COFF header would carry.
std::uint32_t peTimeStamp(const std::string& exe) {
    const auto read32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(exe.at(at + static_cast<std::size_t>(i)));
        return value;
    };
    const std::size_t pe = read32(0x3C);
    EXPECT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
    return read32(pe + 8);  // after the signature, the machine and the number of sections
}

TEST(WindowsPackage, TheProgramAndTheZipCarryNoTimeOfTheBuild) {
    EXPECT_EQ(peTimeStamp(testsupport::readFile(testsupport::wineFromEnvironment().exe)), 0u);

    // zip's times count in two-second steps, in UTC here.
    std::time_t date = sourceDate();
    date -= date % 2;
    std::tm utc{};
    gmtime_r(&date, &utc);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y%m%d.%H%M%S", &utc);
    const auto list = testsupport::runProgram({"/usr/bin/zipinfo", "-T", "-s", zipFile()}, "",
                                              {"PATH=/usr/bin:/bin", "TZ=UTC"}, "/", 120);
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    int entries = 0;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("-rw")) continue;
        ++entries;
        EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
    // typorin.exe, typorin-undo.exe, typorin-catalog.exe, badge.png, README.txt and the notices.
    EXPECT_EQ(entries, 6);
}

TEST(WindowsPackage, TheChecksumBesideTheZipChecksIt) {
    // One line in sha256sum's form: the digest, two blanks and the zip's name.
    const auto sums = testsupport::readFile(zipFile() + ".sha256");
    static const std::regex line("[0-9a-f]{64}  typorin-windows-x64\\.zip\n");
    EXPECT_TRUE(std::regex_match(sums, line)) << sums;
    const auto check = testsupport::runProgram(
        {"/usr/bin/sha256sum", "-c", "--strict", "typorin-windows-x64.zip.sha256"}, "",
        {"PATH=/usr/bin:/bin"}, windowsBuild(), 120);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "typorin-windows-x64.zip: OK\n");
}

}  // namespace
