#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace batch {

// What the naming step touches besides the font file, so that tests can watch it.
struct NamingIo {
    std::function<void(std::string_view)> writeOut;  // standard output
    std::function<void(std::string_view)> writeErr;  // standard error
    std::function<void(const std::string&)> makePreview;
};

// Names, renames and previews one font file found by the scan.
void ttfRename(const std::string& fontname);
void ttfRename(const std::string& fontname, const NamingIo& io);

// Where a font named `name` goes: the file "<name>.ttf" in the directory of `fontname`.
// nullopt when `name` is not one plain file name.
std::optional<std::string> targetFor(const std::string& fontname, std::string_view name);

}  // namespace batch
