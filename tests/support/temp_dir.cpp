/*
 * File helpers that take UTF-8 strings and go through fsPath() to reach the standard library, so
 * names are treated alike throughout. utf8Of() is the way back, used for listed names.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/system_rules.h"

namespace testsupport {

std::filesystem::path fsPath(std::string_view utf8) {
    // A name that no UTF-16 system can hold is made as the system would store it.
    const std::string name = storedName(utf8);
    // char8_t marks the bytes as UTF-8, so no locale takes part in the conversion.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so callers may poll one not yet created.
std::string readFile(const std::string& path) {
    std::ifstream in(fsPath(path), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void makeDirectory(const std::string& path) {
    std::filesystem::create_directory(fsPath(path));
}

bool pathExists(const std::string& path) {
    // Follows links, so a dangling one counts as absent.
    return std::filesystem::exists(fsPath(path));
}

bool isRegularFile(const std::string& path) {
    return std::filesystem::is_regular_file(fsPath(path));
}

// The set gives a sorted order, where directory iteration promises none.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(dir)))
        names.insert(utf8Of(entry.path().filename()));
    return names;
}

}  // namespace testsupport
