#include "batch/paths.h"

#include "platform/files.h"
#include "platform/path.h"

namespace batch {

bool IsDir(const std::string& path) {
    auto kind = platform::fileKind(path, platform::Links::Follow);
    return kind && *kind == platform::FileKind::Directory;
}

bool Exists(const std::string& path) {
    auto kind = platform::fileKind(path, platform::Links::Follow);
    return kind || platform::isAlreadyExistsError(kind.error());
}

std::string DirName(const std::string& path) {
    std::size_t last = path.rfind(platform::kSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

bool hasFontExtension(std::string_view path) {
    // The last four bytes can hold neither a separator nor a later ".", so they are the whole
    // extension; and no character but these ASCII letters lower-cases to ".", "t" or "f".
    if (path.size() < 4) return false;
    std::string_view extension = path.substr(path.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return extension[0] == '.' && lower(extension[1]) == 't' && lower(extension[2]) == 't' &&
           lower(extension[3]) == 'f';
}

}  // namespace batch
