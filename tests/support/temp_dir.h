#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// A fresh directory below /tmp, readable and searchable by everyone (so a test can drop
// privileges and still reach it), removed with everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path;

    // `relative` joined below the directory with "/".
    std::string operator/(std::string_view relative) const;
};

// Creates or replaces a file with exactly these bytes; parent directories must exist.
void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

// Below `dir`: a file "file", a directory "dir", and the links "to-file", "to-dir" and
// "dangling" (to a missing entry).
void makeLinkSamples(const TempDir& dir);

}  // namespace testsupport
