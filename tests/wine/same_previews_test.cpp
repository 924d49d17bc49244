// typorin.exe draws every preview pixel for pixel as the Linux program does: same fonts,
// options and badge, both built on the same FreeType version. The Windows program runs as a
// user gets it, unpacked from the zip and started in its folder, where it finds the badge.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

const std::vector<std::string> kFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf",
};

// A copy of each font below work/fonts.
void copyFonts(const TempDir& work) {
    testsupport::makeDirectory(work / "fonts");
    for (std::size_t i = 0; i < kFonts.size(); ++i)
        testsupport::writeFile(work / ("fonts/font" + std::to_string(i) + ".ttf"),
                               testsupport::readFile(kFonts[i]));
}

// Each file below `folder`: its name relative to the folder and its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] =
                testsupport::readFile(entry.path().string());
    return files;
}

// The lines that name fonts, in order.
std::vector<std::string> nameLines(const std::string& out) {
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("中文名称")) names.push_back(line);
    return names;
}

// Empty when both files hold the same picture; else how they differ.
std::string pictureDifference(const std::string& linuxFile, const std::string& windowsFile) {
    auto a = image::decodePng(std::vector<std::uint8_t>(linuxFile.begin(), linuxFile.end()));
    auto b = image::decodePng(std::vector<std::uint8_t>(windowsFile.begin(), windowsFile.end()));
    if (!a) return "Linux preview: " + a.error();
    if (!b) return "Windows preview: " + b.error();
    if (a->width != b->width || a->height != b->height || a->format != b->format)
        return "sizes or formats differ";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < a->samples.size(); ++i) {
        if (a->samples[i] == b->samples[i]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) return "";
    const auto pixel = first / static_cast<std::size_t>(image::channels(a->format));
    const auto width = static_cast<std::size_t>(a->width);
    return std::to_string(differing) + " samples differ, the first at x " +
           std::to_string(pixel % width) + ", y " + std::to_string(pixel / width);
}

void expectSamePreviews(const std::vector<std::string>& options) {
    const testsupport::Wine wine = testsupport::wineFromEnvironment();
    TempDir onLinux, onWindows;
    winetest::prepare(onLinux);
    winetest::prepare(onWindows);
    copyFonts(onLinux);
    copyFonts(onWindows);
    // The Windows side takes program and badge from the zip instead.
    fs::remove(onWindows / "badge.png");
    const auto unzip = testsupport::runProgram(
        {"/usr/bin/unzip", "-q", fs::path(wine.exe).parent_path() / "typorin-windows-x64.zip",
         "-d", onWindows.path},
        "", {"PATH=/usr/bin:/bin"}, "/", 120);
    ASSERT_EQ(unzip.exitStatus, 0) << unzip.err;

    std::vector<std::string> linuxArgv = {TYPORIN_BINARY};
    linuxArgv.insert(linuxArgv.end(), options.begin(), options.end());
    const auto linuxRun = testsupport::runProgram(linuxArgv, "n\n" + (onLinux / "fonts") + "\n",
                                                  winetest::environment(onLinux), onLinux.path,
                                                  300);
    const auto windowsRun = testsupport::runProgram(
        testsupport::wineCommand({onWindows / "typorin.exe", wine.run, wine.prefix},
                                 wine.prefix, options),
        "n\n" + testsupport::onDriveZ(onWindows / "fonts") + "\n",
        winetest::environment(onWindows), onWindows.path, 300);

    // Both name the fonts alike and rename them to the same files.
    const auto names = nameLines(linuxRun.out);
    ASSERT_EQ(names.size(), kFonts.size()) << linuxRun.out << linuxRun.err;
    EXPECT_EQ(nameLines(windowsRun.out), names) << windowsRun.out << windowsRun.err;
    const auto linuxFiles = filesBelow(onLinux / "fonts");
    const auto windowsFiles = filesBelow(onWindows / "fonts");
    ASSERT_EQ(linuxFiles.size(), 2 * kFonts.size());
    EXPECT_EQ(windowsFiles.size(), linuxFiles.size());
    for (const auto& [name, bytes] : linuxFiles) {
        const auto other = windowsFiles.find(name);
        ASSERT_NE(other, windowsFiles.end())
            << name << " is missing on Windows\n" << windowsRun.out << windowsRun.err;
        if (!name.ends_with(".jpg")) continue;
        ASSERT_GT(bytes.size(), 1000u) << name << ": an empty preview\n" << linuxRun.err;
        EXPECT_EQ(pictureDifference(bytes, other->second), "") << name;
    }
}

TEST(SamePreviews, Unhinted) { expectSamePreviews({}); }

TEST(SamePreviews, FullHinting) { expectSamePreviews({"-hinting", "full"}); }

TEST(SamePreviews, SmallerTextAtAHigherResolution) {
    expectSamePreviews({"-dpi", "150", "-size", "30", "-spacing", "1.2"});
}

}  // namespace
