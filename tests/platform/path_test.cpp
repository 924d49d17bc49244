/*
 * Checks the path functions as plain text operations: the style is an argument, so Windows and
 * POSIX rules are both tested in one run, and the paths need not exist. Cleaning and joining give
 * a normal form, while lastElement, folderOf and driveOf cut pieces out of a path as it is
 * spelled. The last test tells which file names Windows reserves for devices.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::PathStyle;

struct CleanCase {
    PathStyle style;
    std::string path;
    std::string clean;
};

TEST(CleanPath, BringsPathsIntoCleanForm) {
    // A ".." cancels the element before it and stays when none is left: in "a/../../b" the first
    // removes "a" and the second is kept, giving "../b". After a root it is dropped instead, so
    // "/../x" is "/x". A share such as \\host\share acts as a root that ".." cannot climb above.
    // "D:" without a separator is relative to that drive's current folder, so "D:a\.." must become
    // "D:" and not "D:\".
    const std::vector<CleanCase> cases = {
        {PathStyle::Posix, "", "."},
        {PathStyle::Posix, ".", "."},
        {PathStyle::Posix, "/", "/"},
        {PathStyle::Posix, "//a//b/./c/..", "/a/b"},
        {PathStyle::Posix, "a/../../b", "../b"},
        {PathStyle::Posix, "../../a/..", "../.."},
        {PathStyle::Posix, "a/b/..", "a"},
        {PathStyle::Posix, "a/..", "."},
        {PathStyle::Posix, "/..", "/"},
        {PathStyle::Posix, "/../x", "/x"},
        {PathStyle::Posix, "fonts///", "fonts"},
        {PathStyle::Posix, "a\\b/./", "a\\b"},  // a backslash is an ordinary byte here
        {PathStyle::Posix, "字体/./\xff\xfe//a.ttf", "字体/\xff\xfe/a.ttf"},
        {PathStyle::Windows, "", "."},
        {PathStyle::Windows, "a/b\\c/", "a\\b\\c"},
        {PathStyle::Windows, "\\..\\a", "\\a"},
        {PathStyle::Windows, "..\\a\\..\\..", "..\\.."},
        {PathStyle::Windows, "D:/Fonts", "D:\\Fonts"},
        {PathStyle::Windows, "d:/Fonts//sub/.\\", "d:\\Fonts\\sub"},
        {PathStyle::Windows, "D:", "D:"},
        {PathStyle::Windows, "D:\\", "D:\\"},
        {PathStyle::Windows, "D:\\..\\..", "D:\\"},
        {PathStyle::Windows, "D:a\\..\\b", "D:b"},
        {PathStyle::Windows, "D:a\\..", "D:"},
        {PathStyle::Windows, "D:..\\a", "D:..\\a"},
        {PathStyle::Windows, "\\\\host\\share", "\\\\host\\share"},
        {PathStyle::Windows, "//host/share/", "\\\\host\\share\\"},
        {PathStyle::Windows, "\\\\host\\share\\x\\..\\..\\y", "\\\\host\\share\\y"},
    };
    for (const CleanCase& c : cases) {
        EXPECT_EQ(platform::cleanPath(c.path, c.style), c.clean)
            << "path \"" << c.path << "\", "
            << (c.style == PathStyle::Windows ? "Windows" : "POSIX");
    }
}

struct JoinCase {
    PathStyle style;
    std::string dir;
    std::string name;
    std::string joined;
};

TEST(JoinPath, JoinsWithOneSeparatorInCleanForm) {
    // The joined path is cleaned as a whole, so "fonts" with ".." collapses to ".". An empty
    // folder adds no separator, which would turn a relative name into one at the root. A bare "D:"
    // adds none either: "D:a.ttf" and "D:\a.ttf" are different files.
    const std::vector<JoinCase> cases = {
        {PathStyle::Posix, "/fonts", "a.ttf", "/fonts/a.ttf"},
        {PathStyle::Posix, "/fonts/", "a.ttf", "/fonts/a.ttf"},
        {PathStyle::Posix, "/", "a.ttf", "/a.ttf"},
        {PathStyle::Posix, "tmp//sub/./", "x.ttf", "tmp/sub/x.ttf"},
        {PathStyle::Posix, "", "a.ttf", "a.ttf"},
        {PathStyle::Posix, "fonts", "..", "."},
        {PathStyle::Windows, "D:/Fonts", "a.ttf", "D:\\Fonts\\a.ttf"},
        {PathStyle::Windows, "D:", "a.ttf", "D:a.ttf"},
        {PathStyle::Windows, "D:\\", "a.ttf", "D:\\a.ttf"},
        {PathStyle::Windows, "\\\\host\\share", "a.ttf", "\\\\host\\share\\a.ttf"},
        {PathStyle::Windows, "", "a.ttf", "a.ttf"},
        {PathStyle::Windows, "Fonts", "a.ttf", "Fonts\\a.ttf"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(platform::joinPath(c.dir, c.name, c.style), c.joined)
            << "dir \"" << c.dir << "\", name \"" << c.name << "\", "
            << (c.style == PathStyle::Windows ? "Windows" : "POSIX");
    }
}

TEST(LastElement, FollowsTheLastSeparatorOfTheStyle) {
    EXPECT_EQ(platform::lastElement("/fonts/sub/Dawn.TTF", PathStyle::Posix), "Dawn.TTF");
    EXPECT_EQ(platform::lastElement("a\\b.ttf", PathStyle::Posix), "a\\b.ttf");
    EXPECT_EQ(platform::lastElement("font01.ttf", PathStyle::Posix), "font01.ttf");
    // In Windows style both separators count, and the later one decides, whichever kind it is.
    EXPECT_EQ(platform::lastElement("D:\\Fonts/sub\\晨光.ttf", PathStyle::Windows), "晨光.ttf");
    EXPECT_EQ(platform::lastElement("D:\\Fonts\\sub/a.ttf", PathStyle::Windows), "a.ttf");
    // A font walked from a bare drive: the drive is no part of its name.
    EXPECT_EQ(platform::lastElement("D:a.ttf", PathStyle::Windows), "a.ttf");
    EXPECT_EQ(platform::lastElement("D:a.ttf", PathStyle::Posix), "D:a.ttf");
}

// The folder keeps its last separator and its mixed spelling, so folderOf followed by lastElement
// gives back the path unchanged. With no separator and no drive it is empty, not ".".
TEST(FolderOf, IsWhatComesBeforeTheLastElement) {
    EXPECT_EQ(platform::folderOf("/fonts/sub/Dawn.TTF", PathStyle::Posix), "/fonts/sub/");
    EXPECT_EQ(platform::folderOf("a\\b.ttf", PathStyle::Posix), "");
    EXPECT_EQ(platform::folderOf("D:\\Fonts/sub\\晨光.ttf", PathStyle::Windows), "D:\\Fonts/sub\\");
    EXPECT_EQ(platform::folderOf("D:a.ttf", PathStyle::Windows), "D:");
    EXPECT_EQ(platform::folderOf("D:a.ttf", PathStyle::Posix), "");
}

TEST(DriveOf, IsTheDriveInFrontOfAWindowsPathOnly) {
    struct Case {
        PathStyle style;
        std::string path, drive;
    };
    const std::vector<Case> cases = {
        {PathStyle::Windows, "E:", "E:"},          {PathStyle::Windows, "e:a.ttf", "e:"},
        {PathStyle::Windows, "E:\\a.ttf", "E:"},   {PathStyle::Windows, "a.ttf", ""},
        {PathStyle::Windows, "\\\\h\\s\\a", ""},   {PathStyle::Windows, "1:a", ""},
        {PathStyle::Windows, "\\\\?\\E:\\a", ""}, {PathStyle::Posix, "E:a.ttf", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::driveOf(c.path, c.style), c.drive) << c.path;
}

}  // namespace

namespace {

TEST(IsReservedDeviceName, KnowsWindowsDeviceNamesInAnyCaseAndOnlyThere) {
    // The part before the first dot decides, without the blanks at its end: "Com3 .z" is judged as
    // "Com3". The superscripts ¹, ² and ³ count as port digits too.
    const std::vector<std::string> reserved = {"CON",  "con",     "Prn",    "AUX",  "nul",
                                               "COM1", "com9",    "LPT1",   "lpt9", "CON.ttf",
                                               "NUL ", "AUX.x.y", "Com3 .z", "COM¹",
                                               "com²", "LPT³",    "lpt¹.ttf", "COM³ .x"};
    for (const std::string& name : reserved) {
        EXPECT_TRUE(platform::isReservedDeviceName(name, PathStyle::Windows)) << name;
        EXPECT_FALSE(platform::isReservedDeviceName(name, PathStyle::Posix)) << name;
    }
    // Near misses: a port needs exactly one digit from 1 to 9, so "COM0", "COM10" and "COM¹¹" are
    // ordinary, as are other raised or lowered digits. A blank in front is part of the name,
    // unlike one at the end.
    const std::vector<std::string> ordinary = {"",     "CONS",  "ACON", "NUL1", "COM",
                                               "COM0", "COM10", "LPT",  "LPTA", "x.CON",
                                               " CON", "CO N",  "晨光", "Dawn", "PRN_",
                                               "COM⁴", "LPT⁰",  "COM₁", "COM¹¹", "LPT¹2"};
    for (const std::string& name : ordinary)
        EXPECT_FALSE(platform::isReservedDeviceName(name, PathStyle::Windows)) << name;
}

}  // namespace
