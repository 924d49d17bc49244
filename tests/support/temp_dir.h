#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh directory for one test (below /tmp on POSIX, readable and searchable by everyone so
// that a test can drop privileges and still reach it; in the user's temporary folder on
// Windows), removed with everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path;  // UTF-8

    // `relative` joined below the directory with the system's separator; on Windows every "/"
    // in `relative` becomes "\".
    std::string operator/(std::string_view relative) const;
};

// A UTF-8 path as the standard library's path. (On Windows a std::string converts through the
// C locale byte by byte, which garbles every name that is not ASCII.)
std::filesystem::path fsPath(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& path);

// Creates or replaces a file with exactly these bytes; parent directories must exist.
void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
void makeDirectory(const std::string& path);
bool pathExists(const std::string& path);
bool isRegularFile(const std::string& path);
// The names of a directory's entries.
std::set<std::string> namesIn(const std::string& dir);

// Below `dir`: a file "file", a directory "dir", and the links "to-file", "to-dir" and
// "dangling" (to a missing entry). POSIX only.
void makeLinkSamples(const TempDir& dir);

}  // namespace testsupport
