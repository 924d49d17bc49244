#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

namespace platform {

// One unit (a byte, or a UTF-16 unit from the console): the unit, nullopt at the input's end,
// or the failure.
template <typename Unit>
using ReadUnit = std::function<std::expected<std::optional<Unit>, Error>()>;

// Typed input from a console window, as UTF-8 bytes. Ctrl+Z as the first character of a line
// is the end of the input, as Windows' own programs take it; the rest of that line (the Enter
// that sends it) goes with it, so that the next read starts on a fresh line. Anywhere else in
// a line Ctrl+Z is an ordinary character: the console delivers it like any other, and ending
// the input in mid-line would leave the line's remainder to be read as a second answer.
class ConsoleReader {
  public:
    explicit ConsoleReader(ReadUnit<wchar_t> readUnit) : readUnit_(std::move(readUnit)) {}
    std::expected<std::optional<std::uint8_t>, Error> readByte();

  private:
    std::expected<bool, Error> readCharacter();

    ReadUnit<wchar_t> readUnit_;
    std::string pending_;  // UTF-8 of the last character, not all taken yet
    std::size_t pendingAt_ = 0;
    bool atLineStart_ = true;
};

// Redirected input (a file or a pipe), taken as UTF-8. A byte-order mark (EF BB BF) at its very
// start is the encoding's signature, as PowerShell's "-Encoding utf8" writes it, not text: it
// is skipped, once.
class RedirectedReader {
  public:
    explicit RedirectedReader(ReadUnit<std::uint8_t> readByte) : readByte_(std::move(readByte)) {}
    std::expected<std::optional<std::uint8_t>, Error> readByte();

  private:
    ReadUnit<std::uint8_t> readByte_;
    std::string pending_;  // the start's bytes read while looking for the mark
    std::size_t pendingAt_ = 0;
    bool started_ = false;
};

}  // namespace platform
