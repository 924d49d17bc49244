// Console and redirected input on Windows: Ctrl+Z at a line's start ends the input, a
// byte-order mark at the start of redirected input is skipped.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/windows/console_input.h"

namespace {

// What a reader gives until the end of the input, the end shown as "<end>"; `ends` ends of
// input in a row are read through (a console can be read again after Ctrl+Z).
template <typename Reader>
std::string readThrough(Reader& reader, int ends = 1) {
    std::string got;
    for (int guard = 0; guard < 1000; ++guard) {
        auto byte = reader.readByte();
        if (!byte) return got + "<" + byte.error().text + ">";
        if (!*byte) {
            got += "<end>";
            if (--ends == 0) return got;
            continue;
        }
        got += static_cast<char>(**byte);
    }
    return got + "<endless>";
}

// A console that holds `typed` and then has nothing more (its window closed).
platform::ReadUnit<wchar_t> console(std::wstring typed) {
    return [typed = std::move(typed), at = std::size_t{0}]() mutable
               -> std::expected<std::optional<wchar_t>, platform::Error> {
        if (at == typed.size()) return std::nullopt;
        return typed[at++];
    };
}

TEST(ConsoleReader, CtrlZAtALineStartEndsTheInputWithTheRestOfItsLine) {
    struct Case {
        std::wstring typed;
        int ends;
        std::string read;
    };
    const std::vector<Case> cases = {
        // Ctrl+Z, Enter at the first question: the end, and nothing of that line is left.
        {L"\x1A\r\n", 1, "<end>"},
        {L"\x1A\r\nn\r\n", 2, "<end>n\r\n<end>"},
        // Whatever follows Ctrl+Z on its line goes with it.
        {L"\x1A" L"abc\r\nD:\\fonts\r\n", 2, "<end>D:\\fonts\r\n<end>"},
        {L"y\r\n\x1A\r\n", 1, "y\r\n<end>"},
        // Elsewhere in a line Ctrl+Z is an ordinary character.
        {L"ab\x1A" L"c\r\n", 1, "ab\x1A" "c\r\n<end>"},
        {L" \x1A\r\n", 1, " \x1A\r\n<end>"},
        // Chinese and a character beyond the BMP arrive as UTF-8.
        {L"\x5B57\xD83D\xDE00\r\n", 1, "字\xF0\x9F\x98\x80\r\n<end>"},
    };
    for (const Case& c : cases) {
        platform::ConsoleReader reader(console(c.typed));
        EXPECT_EQ(readThrough(reader, c.ends), c.read);
    }
}

// A redirected file or pipe that holds `bytes`.
platform::ReadUnit<std::uint8_t> redirected(std::string bytes) {
    return [bytes = std::move(bytes), at = std::size_t{0}]() mutable
               -> std::expected<std::optional<std::uint8_t>, platform::Error> {
        if (at == bytes.size()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes[at++]);
    };
}

TEST(RedirectedReader, SkipsOneByteOrderMarkAtTheVeryStart) {
    struct Case {
        std::string bytes;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBFy\n", "y\n<end>"},  // PowerShell's -Encoding utf8
        {"y\n", "y\n<end>"},
        {"\xEF\xBB\xBF", "<end>"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFy", "\xEF\xBB\xBFy<end>"},  // one mark only
        {"y\xEF\xBB\xBF", "y\xEF\xBB\xBF<end>"},              // only at the start
        {"\xEF\xBB", "\xEF\xBB<end>"},                        // a mark cut short is text
        {"\xEF\xBBx", "\xEF\xBBx<end>"},
        {"\xE5\xAD\x97", "\xE5\xAD\x97<end>"},
        {"", "<end>"},
    };
    for (const Case& c : cases) {
        platform::RedirectedReader reader(redirected(c.bytes));
        EXPECT_EQ(readThrough(reader), c.read) << c.bytes;
    }
}

// The program's own standard input, a pipe written by PowerShell: the answer is "y".
TEST(ReadStdinByte, RedirectedInputStartingWithAByteOrderMarkGivesItsTextOnly) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const std::string written = "\xEF\xBB\xBFy\n";
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(writeEnd, written.data(), static_cast<DWORD>(written.size()), &count,
                          nullptr));
    CloseHandle(writeEnd);
    const HANDLE previous = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, readEnd);
    std::string read;
    for (;;) {
        auto byte = platform::readStdinByte();
        if (!byte || !*byte) break;
        read += static_cast<char>(**byte);
    }
    SetStdHandle(STD_INPUT_HANDLE, previous);
    CloseHandle(readEnd);
    EXPECT_EQ(read, "y\n");
}

}  // namespace
