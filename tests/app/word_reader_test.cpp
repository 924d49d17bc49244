/*
 * Feeds readWord scripted bytes and checks three things after each call: the word delivered, the
 * error, and what is left for the next read. A table covers blanks, line ends, multibyte
 * characters and malformed UTF-8; separate tests cover how many bytes are pulled, a failing input,
 * and the exact set of blanks. Leftovers matter because successive reads share one console, so a
 * byte taken too early or dropped would change the next answer.
 */
#include "app/word_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using app::WordError;

// Set before the call, so a target that was never written differs from one set to an empty word.
constexpr const char* kUntouched = "<untouched>";

// Standard input made of `bytes`; `position` tells how far the reader has pulled.
struct ScriptedInput {
    std::string bytes;
    std::size_t position = 0;
    // End of input is an empty optional inside a successful result, and repeats on every further
    // call; a read failure would be the unexpected string instead.
    app::ConsoleInput console{[this]() -> std::expected<std::optional<std::uint8_t>, std::string> {
                                  if (position == bytes.size()) return std::nullopt;
                                  return static_cast<std::uint8_t>(bytes[position++]);
                              },
                              {}};

    explicit ScriptedInput(std::string text) : bytes(std::move(text)) {}
    // The lambda holds `this`, so a copy's console would go on reading the original's bytes and
    // position.
    ScriptedInput(const ScriptedInput&) = delete;

    // Pending bytes were pulled earlier but not consumed, so they come before those still in the
    // script.
    std::string unread() const { return console.pending + bytes.substr(position); }
};

struct Case {
    const char* name;
    std::string input;
    std::string word;  // kUntouched: the target keeps its value
    // Empty when the read is to succeed. A word can come with an error too: "no thanks" delivers
    // "no" and ExpectedNewline.
    std::optional<WordError> error;
    std::string unread;  // what the next read starts with
};

// Test listings show the case's name rather than a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ReadWord : public testing::TestWithParam<Case> {};

TEST_P(ReadWord, DeliversWordErrorAndLeavesTheRestUnread) {
    const Case& c = GetParam();
    ScriptedInput in(c.input);
    std::string word = kUntouched;
    auto error = app::readWord(in.console, word);

    EXPECT_EQ(word, c.word);
    // Fatal on a mismatch, because the next check dereferences c.error whenever an error came
    // back.
    ASSERT_EQ(error.has_value(), c.error.has_value()) << (error ? error->text : "no error");
    if (error) {
        EXPECT_EQ(error->kind, *c.error);
    }
    EXPECT_EQ(in.unread(), c.unread);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadWord,
    testing::Values(
        Case{"plain", "D:\\Fonts\nnext\n", "D:\\Fonts", {}, "next\n"},
        Case{"blanksAround", " \t\v\f D:\\Fonts \t\r \nnext", "D:\\Fonts", {}, "next"},
        Case{"crlfLine", "abc\r\n", "abc", {}, ""},
        Case{"endOfInputEndsWord", "abc", "abc", {}, ""},
        Case{"blanksThenEnd", "abc  ", "abc", {}, ""},
        Case{"emptyLine", "\nabc\n", kUntouched, WordError::UnexpectedNewline, "abc\n"},
        Case{"blankLine", " \t\r\nabc\n", kUntouched, WordError::UnexpectedNewline, "abc\n"},
        Case{"emptyInput", "", kUntouched, WordError::EndOfInput, ""},
        Case{"onlyBlanks", "   ", kUntouched, WordError::EndOfInput, ""},
        // The character after the blanks is lost; the rest of the line waits.
        Case{"twoWords", "D:\\My Fonts\nnext\n", "D:\\My", WordError::ExpectedNewline,
             "onts\nnext\n"},
        Case{"noThanks", "no thanks\n", "no", WordError::ExpectedNewline, "hanks\n"},
        Case{"lostCharIsMultibyte", "a 字体\n", "a", WordError::ExpectedNewline, "体\n"},
        Case{"ideographicSpace", "\u3000字体目录\u3000\n", "字体目录", {}, ""},
        Case{"unicodeBlanks", "\u00A0\u2000\u205Fa\u202F\u2029\u1680\n", "a", {}, ""},
        Case{"nextLineIsBlank", "a\u0085b\nc", "a", WordError::ExpectedNewline, "\nc"},
        Case{"zeroWidthSpaceIsNoBlank", "a\u200Bb\n", "a\u200Bb", {}, ""},
        // Bytes that are no UTF-8 stay in the word as they are.
        Case{"malformedBytesKept", "\xFF\xC0/x\xE9t\xE9\n", "\xFF\xC0/x\xE9t\xE9", {}, ""},
        Case{"truncatedSequenceBeforeBlank", "a\xE5 b\nc", "a\xE5", WordError::ExpectedNewline,
             "\nc"},
        Case{"truncatedSequenceAtEnd", "a\xE5\x97", "a\xE5\x97", {}, ""}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(ReadWord, PullsNoByteBeyondTheCharactersItConsumes) {
    ScriptedInput in("  first  \nsecond third\n");
    std::string word;
    EXPECT_FALSE(app::readWord(in.console, word));
    // Two blanks, five letters, two blanks and the line feed make 10.
    EXPECT_EQ(in.position, 10u);  // up to and including the line feed
    EXPECT_TRUE(in.console.pending.empty());

    EXPECT_EQ(app::readWord(in.console, word)->kind, WordError::ExpectedNewline);
    EXPECT_EQ(word, "second");
    // Ten bytes from the first read, then "second", a space and "t" make 18.
    EXPECT_EQ(in.position, 18u);  // the lost "t" and nothing after it
}

TEST(ReadWord, InputFailureEndsTheReadWithItsText) {
    int calls = 0;
    app::ConsoleInput console{[&]() -> std::expected<std::optional<std::uint8_t>, std::string> {
                                  // Two letters arrive, then every further call fails, so the
                                  // failure strikes inside a word.
                                  if (calls++ < 2) return static_cast<std::uint8_t>('a');
                                  return std::unexpected("read standard input: input/output error");
                              },
                              {}};
    std::string word;
    auto error = app::readWord(console, word);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, WordError::InputFailure);
    EXPECT_EQ(error->text, "read standard input: input/output error");
    EXPECT_EQ(word, "aa");  // the word had been reached
}

TEST(IsBlank, ListedCharactersOnly) {
    for (char32_t c :
         std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                                         0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(app::isBlank(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Mostly direct neighbours of the listed blanks, such as 0x84 and 0x86 around 0x85, or 0x200B
    // after 0x200A, to catch a range that reaches one too far.
    for (char32_t c : std::initializer_list<char32_t>{0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x200B,
                                                      0x2027, 0x3001, 0xFEFF}) {
        EXPECT_FALSE(app::isBlank(c)) << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
