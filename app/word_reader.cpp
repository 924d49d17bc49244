#include "app/word_reader.h"

namespace app {

namespace {

// One decoded character and the bytes it came from. A byte that starts no valid UTF-8
// sequence is a character of its own, kept as it is, so a path in another encoding survives.
struct Character {
    char32_t code = 0;
    std::string bytes;
};

constexpr char32_t kMalformed = 0xFFFD;

using NextByte = std::expected<std::optional<std::uint8_t>, std::string>;

NextByte nextByte(ConsoleInput& input) {
    if (!input.pending.empty()) {
        auto byte = static_cast<std::uint8_t>(input.pending.front());
        input.pending.erase(0, 1);
        return byte;
    }
    return input.readByte();
}

struct SequenceShape {
    int continuationBytes;
    std::uint8_t secondMin, secondMax;  // the first continuation byte's narrower range
};

std::optional<SequenceShape> shapeOf(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return SequenceShape{1, 0x80, 0xBF};
    if (lead == 0xE0) return SequenceShape{2, 0xA0, 0xBF};
    if (lead == 0xED) return SequenceShape{2, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return SequenceShape{2, 0x80, 0xBF};
    if (lead == 0xF0) return SequenceShape{3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return SequenceShape{3, 0x80, 0xBF};
    if (lead == 0xF4) return SequenceShape{3, 0x80, 0x8F};
    return std::nullopt;
}

// The next character, nullopt at the end of the input.
std::expected<std::optional<Character>, std::string> nextCharacter(ConsoleInput& input) {
    NextByte first = nextByte(input);
    if (!first) return std::unexpected(first.error());
    if (!*first) return std::nullopt;
    std::uint8_t lead = **first;
    Character character{lead, std::string(1, static_cast<char>(lead))};
    if (lead < 0x80) return character;

    std::optional<SequenceShape> shape = shapeOf(lead);
    if (!shape) return Character{kMalformed, character.bytes};
    char32_t code = lead & (0x3F >> shape->continuationBytes);
    std::string taken;  // continuation bytes read so far
    for (int i = 0; i < shape->continuationBytes; ++i) {
        NextByte next = nextByte(input);
        if (!next) {
            input.pending.insert(0, character.bytes + taken);
            return std::unexpected(next.error());
        }
        std::uint8_t min = i == 0 ? shape->secondMin : 0x80;
        std::uint8_t max = i == 0 ? shape->secondMax : 0xBF;
        if (!*next || **next < min || **next > max) {
            // The lead byte stands alone; what was read after it is read again next time.
            if (*next) taken.push_back(static_cast<char>(**next));
            input.pending.insert(0, taken);
            return Character{kMalformed, character.bytes};
        }
        taken.push_back(static_cast<char>(**next));
        code = (code << 6) | (**next & 0x3Fu);
    }
    return Character{code, character.bytes + taken};
}

bool isLineFeed(const Character& character) {
    return character.code == U'\n';
}

bool isBlankCharacter(const Character& character) {
    return isBlank(character.code);
}

WordReadError failure(std::string text) {
    return {WordError::InputFailure, std::move(text)};
}

}  // namespace

bool isBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::optional<WordReadError> readWord(ConsoleInput& input, std::string& word) {
    // Leading blanks; a line feed before any word ends the read.
    Character first;
    for (;;) {
        auto next = nextCharacter(input);
        if (!next) return failure(next.error());
        if (!*next) return WordReadError{WordError::EndOfInput, "EOF"};
        if (isLineFeed(**next))
            return WordReadError{WordError::UnexpectedNewline, "unexpected newline"};
        if (!isBlankCharacter(**next)) {
            first = std::move(**next);
            break;
        }
    }

    // The word itself, up to a blank or the end of the input.
    std::string taken = std::move(first.bytes);
    Character ending;
    for (;;) {
        auto next = nextCharacter(input);
        if (!next) {
            word = std::move(taken);
            return failure(next.error());
        }
        if (!*next) {
            word = std::move(taken);
            return std::nullopt;
        }
        if (isBlankCharacter(**next)) {
            ending = std::move(**next);
            break;
        }
        taken += (*next)->bytes;
    }
    word = std::move(taken);

    // Only blanks may follow on the line; the first other character is consumed and lost.
    for (;;) {
        if (isLineFeed(ending)) return std::nullopt;
        if (!isBlankCharacter(ending)) {
            return WordReadError{WordError::ExpectedNewline, "expected newline"};
        }
        auto next = nextCharacter(input);
        if (!next) return failure(next.error());
        if (!*next) return std::nullopt;
        ending = std::move(**next);
    }
}

}  // namespace app
