#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace app {

// One byte of input: the byte, nullopt at the end of the input, or the failure's text.
using ReadByte = std::function<std::expected<std::optional<std::uint8_t>, std::string>()>;

// Where the console's bytes come from, plus the few bytes that were taken while decoding a
// malformed UTF-8 sequence but belong to the characters after it; they are read first.
struct ConsoleInput {
    ReadByte readByte;
    std::string pending;
};

enum class WordError { UnexpectedNewline, ExpectedNewline, EndOfInput, InputFailure };

struct WordReadError {
    WordError kind;
    std::string text;  // "unexpected newline", "expected newline", "EOF" or the failure's text
};

// Blanks separate words; the line feed among them also ends a read.
bool isBlank(char32_t character);

// Reads one word of a line. Leading blanks are skipped, the word runs to the next blank, and
// the rest of the line must be blank. `word` is written only once a word has been reached, so
// after an empty line or the end of the input it keeps its value. After "expected newline" the
// word is still delivered and the line's remainder, less one character, stays unread.
std::optional<WordReadError> readWord(ConsoleInput& input, std::string& word);

}  // namespace app
