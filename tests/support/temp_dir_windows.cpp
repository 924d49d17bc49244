/*
 * Gives a test its own randomly named folder under the system's temporary directory and deletes it
 * with its contents when the object goes.
 */
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace testsupport {

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("typorin-test-" + std::to_string(seed()));
        std::error_code failed;
        // False also when the name already exists, so a folder another run made is never adopted;
        // the next attempt draws a new number.
        if (std::filesystem::create_directory(candidate, failed)) {
            path = utf8Of(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
    // With an error code, a failed deletion leaves files behind instead of throwing from the
    // destructor.
    std::error_code ignored;
    // The long form, so that trees deeper than 260 units go too.
    std::filesystem::remove_all(fsPath("\\\\?\\" + path), ignored);
}

std::string TempDir::operator/(std::string_view relative) const {
    std::string joined = path + "\\" + std::string(relative);
    for (char& c : joined) {
        if (c == '/') c = '\\';
    }
    return joined;
}

}  // namespace testsupport
