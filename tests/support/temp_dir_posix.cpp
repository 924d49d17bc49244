/*
 * Makes and removes the POSIX test directory, and fills one with sample links. The constructor's
 * path is absolute, so paths joined to it hold after a change of working directory.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = "/tmp/typorin-test-XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory with mode 0700, hence the chmod
    // below.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    chmod(path.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restore search rights first: a test may have locked a subdirectory.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator yields a directory before entering it, so the chmod comes in time. Links
        // are left out because chmod would change their target, perhaps outside this tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            chmod(it->path().c_str(), 0755);
        }
    }
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::operator/(std::string_view relative) const {
    return path + "/" + std::string(relative);
}

void makeLinkSamples(const TempDir& dir) {
    writeFile(dir / "file", "");
    std::filesystem::create_directory(dir / "dir");
    std::filesystem::create_directory_symlink(dir / "dir", dir / "to-dir");
    std::filesystem::create_symlink(dir / "file", dir / "to-file");
    // "missing" is never created, which leaves this link dangling.
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
}

}  // namespace testsupport
