#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <optional>
#include <variant>

#include "journal/fingerprint.h"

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
// Follows the start record: when the batch started, in seconds since 1970-01-01 00:00 UTC
// (which no time zone or daylight-saving change moves), and the identity of the batch's folder
// ("<volume hex>:<file number hex>", or "-" when the system would not tell), so that another
// folder at the same path (another stick at the same drive letter) is told apart.
struct Origin {
    std::int64_t utcSeconds = 0;
    std::string folderId;
    bool operator==(const Origin&) const = default;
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
    // The content a file that existed had before the batch emptied it, where it was read.
    std::optional<Fingerprint> before = std::nullopt;
    bool operator==(const PreviewOpened&) const = default;
};
// Written once the picture is written and the file closed.
struct PreviewWritten {
    std::string path;
    FileMark file;
    std::optional<Fingerprint> content = std::nullopt;  // the picture's bytes as written
    bool operator==(const PreviewWritten&) const = default;
};
// The content of a renamed font as the batch read it whole, at its new name, for its preview:
// "font", the path, the length, the hash, and "xxh3" where the hash is XXH3 (no name: XXH64).
struct FontContent {
    std::string path;
    Fingerprint content;
    bool operator==(const FontContent&) const = default;
};
struct End {
    std::string time;
    bool operator==(const End&) const = default;
};
// Written by earlier versions of typorin-undo after each run, whole or not.
struct Undone {
    std::string time;
    bool operator==(const Undone&) const = default;
};
// Appended by typorin-undo: the step recorded at journal line `line` needs nothing more (put
// back, found put back, or settled once and for all).
struct StepDone {
    std::size_t line = 0;
    bool operator==(const StepDone&) const = default;
};
// Appended by typorin-undo at the end of each run: its local time and how many steps it left.
struct UndoRun {
    std::string time;
    std::size_t left = 0;
    bool operator==(const UndoRun&) const = default;
};
// Appended by typorin-undo the first time it lists the batch: the number the batch keeps in the
// list for as long as its journal exists. Numbers go up in the order the batches started and are
// not given twice: the next is one above the highest that a journal holds.
struct Number {
    std::size_t number = 0;
    bool operator==(const Number&) const = default;
};
using Record = std::variant<Start, Rename, PreviewOpened, PreviewWritten, End, Undone, Origin,
                            FontContent, StepDone, UndoRun, Number>;

inline constexpr std::string_view header = "typorin-journal 1";

// A longer line (without its line feed) is a bad record; a larger journal file is refused whole.
inline constexpr std::size_t maxLineBytes = 64 * 1024;
inline constexpr std::uint64_t maxFileBytes = 64 * 1024 * 1024;
// A batch's own records stop short of this (the batch then records, and so renames, nothing
// more): the rest, up to maxFileBytes, is room for typorin-undo's records, each shorter than the
// step it marks done. typorin-undo itself never writes past maxFileBytes.
inline constexpr std::uint64_t maxBatchBytes = maxFileBytes / 2;

// What typorin-undo writes after a record cut short (a journal not ending in a line feed) before
// its own records: a field no record has ("\c" is no escape) and the line end. The reader takes
// a line ending so for the cut record it is.
inline constexpr std::string_view cutLineEnd = "\t\\cut\n";

// The record's line, with its '\n'.
std::string encode(const Record& record);

// The record of `line` (without its '\n'); the error is the reason it is not one.
std::expected<Record, std::string> decode(std::string_view line);

}  // namespace journal
