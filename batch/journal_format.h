#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace journal {

// The journal of one batch: a UTF-8 text file, the header line, then one record per line,
// fields separated by one tab. Every text field is escaped, so that any byte string (a Linux
// name with a line feed or invalid UTF-8, a Windows name held as WTF-8) round-trips and the file
// stays valid UTF-8.

// `\\`, `\t`, `\n`, `\r`, and `\xHH` (lower-case hex) for every other byte below 0x20, for 0x7F
// and for every byte that is not part of well-formed UTF-8.
std::string escapeField(std::string_view bytes);

// The bytes that escapeField gave `field`; the error is the reason, for a message to the user.
std::expected<std::string, std::string> unescapeField(std::string_view field);

// What identifies a file: the platform's opaque identity token ([0-9a-f:], compared as text),
// its size in bytes and its modification time in the system's own unit.
struct FileMark {
    std::string id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileMark&) const = default;
};

struct Start {
    std::string time, folder, version;
    bool operator==(const Start&) const = default;
};
// Written before the rename is attempted; undo looks at the disk to learn whether it happened.
struct Rename {
    std::string from, to;
    FileMark file;
    bool operator==(const Rename&) const = default;
};
// Written before the preview file is created or emptied.
struct PreviewOpened {
    std::string path;
    bool existed = false;
    bool operator==(const PreviewOpened&) const = default;
};
// Written once the picture is written and the file closed.
struct PreviewWritten {
    std::string path;
    FileMark file;
    bool operator==(const PreviewWritten&) const = default;
};
struct End {
    std::string time;
    bool operator==(const End&) const = default;
};
struct Undone {
    std::string time;
    bool operator==(const Undone&) const = default;
};
using Record = std::variant<Start, Rename, PreviewOpened, PreviewWritten, End, Undone>;

inline constexpr std::string_view header = "typorin-journal 1";

// A longer line (without its line feed) is a bad record; a larger journal file is refused whole.
inline constexpr std::size_t maxLineBytes = 64 * 1024;
inline constexpr std::uint64_t maxFileBytes = 64 * 1024 * 1024;

// The record's line, with its '\n'.
std::string encode(const Record& record);

// The record of `line` (without its '\n'); the error is the reason it is not one.
std::expected<Record, std::string> decode(std::string_view line);

}  // namespace journal
