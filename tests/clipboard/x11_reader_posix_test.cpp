// The real reader against a private X server, with xclip owning the CLIPBOARD selection.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "clipboard/clipboard.h"
#include "clipboard/text.h"
#include "tests/support/x_server.h"

namespace {

using clipboard::kTextCap;
using testsupport::ClipboardOwner;
using testsupport::XServer;

// Counts bytes, not characters: repeat("字", 10) gives 30 bytes, since 字 is three bytes in UTF-8.
std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out.append(piece);
    return out;
}

// Built in pieces: GCC 12 warns falsely about operator+ on strings this long.
std::string concat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces)
        out.append(piece);
    return out;
}

// The last argument replaces a DISPLAY that is already set. The variable belongs to the whole
// process and outlives the test, so each test sets or clears it before its first read.
void useDisplay(const XServer& server) {
    setenv("DISPLAY", server.name().c_str(), 1);
}

TEST(X11Reader, ReadsTheTextThatTheOwnerOffers) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: nobody owns the selection
        std::string target;
        std::string text;
        // A failing read must also give an empty text, so text is compared in these cases too.
        bool fails;
    };
    XServer server;
    useDisplay(server);
    for (const Case& c : std::initializer_list<Case>{
             {"path", "/home/me/fonts", "UTF8_STRING", "/home/me/fonts", false},
             {"Chinese path", "/home/me/字体/新建 文件夹", "UTF8_STRING",
              "/home/me/字体/新建 文件夹", false},
             {"trailing line break", "/home/me/fonts\n", "UTF8_STRING", "/home/me/fonts\n", false},
             {"empty selection", "", "UTF8_STRING", "", false},
             {"image only", "\x89PNG\r\n\x1a\n not text", "image/png", "", true},
             {"STRING only, read as Latin-1", "caf\xE9", "STRING", "café", false},
             {"invalid UTF-8",
              "a\xFF"
              "b",
              "UTF8_STRING",
              "a\xEF\xBF\xBD"
              "b",
              false},
             {"cut at the first NUL", std::string("abc\0def", 7), "UTF8_STRING", "abc", false},
             {"nobody owns it", std::nullopt, "", "", true},
         }) {
        SCOPED_TRACE(c.name);
        // The owner lives for one iteration only. The last case needs a selection that nobody
        // holds, so the owner before it must be gone by then.
        std::optional<ClipboardOwner> owner;
        if (c.bytes) owner.emplace(server, *c.bytes, c.target);
        clipboard::Result result = clipboard::ReadAll();
        EXPECT_EQ(result.text, c.text);
        // The message is read only behind the check, because dereferencing an empty optional is
        // undefined.
        EXPECT_EQ(result.error.has_value(), c.fails)
            << (result.error ? result.error->text : "no error");
    }
}

// The cap counts UTF-16 units, not bytes. kTextCap times 字 is therefore three times as many bytes
// and still fits. The emoji needs two units where kTextCap - 1 letters leave room for one, so the
// half that would remain becomes U+FFFD, the bytes EF BF BD. The last text fills the cap exactly
// and comes back unchanged.
TEST(X11Reader, LargeTextsArriveWholeThroughIncrAndAreCapped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    XServer server;
    useDisplay(server);
    for (const Case& c : std::initializer_list<Case>{
             // 字 is one unit in three bytes.
             {"more than the cap", repeat("字", kTextCap + 1000), repeat("字", kTextCap)},
             {"a pair across the cap", concat({repeat("a", kTextCap - 1), "\xF0\x9F\x98\x80tail"}),
              concat({repeat("a", kTextCap - 1), "\xEF\xBF\xBD"})},
             {"just below the cap", concat({repeat("b", kTextCap - 1), "c"}),
              concat({repeat("b", kTextCap - 1), "c"})},
         }) {
        SCOPED_TRACE(c.name);
        ClipboardOwner owner(server, c.bytes);
        clipboard::Result result = clipboard::ReadAll();
        // The streamed part runs only when the expectation fails, which is when error holds a
        // value.
        EXPECT_FALSE(result.error.has_value()) << result.error->text;
        EXPECT_EQ(result.text.size(), c.text.size());
        // Compared inside EXPECT_TRUE, so a mismatch does not print both huge texts; the sizes
        // above give the first hint.
        EXPECT_TRUE(result.text == c.text);
    }
}

TEST(X11Reader, WithoutADisplayEveryReadFailsQuietly) {
    // The empty string stands for an unset variable here; it is never stored in DISPLAY.
    for (const char* display : {"", ":9999"}) {
        SCOPED_TRACE(display);
        if (*display == '\0') {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", display, 1);
        }
        clipboard::Result result = clipboard::ReadAll();
        EXPECT_EQ(result.text, "");
        EXPECT_TRUE(result.error.has_value());
    }
}

TEST(X11Reader, AnOwnerThatStopsAnsweringGivesAnErrorAndTheNextReadRecovers) {
    XServer server;
    useDisplay(server);
    ClipboardOwner owner(server, "/fonts");
    // A stopped process keeps its connection and the selection but answers nothing, so ReadAll has
    // to give up waiting by itself.
    kill(owner.pid, SIGSTOP);
    clipboard::Result silent = clipboard::ReadAll();
    EXPECT_EQ(silent.text, "");
    EXPECT_TRUE(silent.error.has_value());

    kill(owner.pid, SIGCONT);
    clipboard::Result answered = clipboard::ReadAll();
    EXPECT_EQ(answered.text, "/fonts");
    EXPECT_FALSE(answered.error.has_value()) << answered.error->text;
}

TEST(X11Reader, ALostConnectionIsOpenedAgainOnALaterRead) {
    // Held in an optional so that reset() can end the server in the middle of the test.
    std::optional<XServer> first(std::in_place);
    useDisplay(*first);
    {
        // The inner block ends the owner while its server still runs.
        ClipboardOwner owner(*first, "/first");
        clipboard::Result read = clipboard::ReadAll();
        EXPECT_EQ(read.text, "/first") << (read.error ? read.error->text : "");
    }
    first.reset();
    // The freed display number may be taken at once by another test's server; the read after
    // the loss must find nobody there.
    setenv("DISPLAY", ":4000", 1);

    clipboard::Result lost = clipboard::ReadAll();
    EXPECT_EQ(lost.text, "");
    EXPECT_TRUE(lost.error.has_value());

    // Started only after the failed read, so the reader has to get over the loss before it can
    // find this server.
    XServer second;
    useDisplay(second);
    ClipboardOwner owner(second, "/second");
    clipboard::Result again = clipboard::ReadAll();
    EXPECT_EQ(again.text, "/second");
    EXPECT_FALSE(again.error.has_value());
}

}  // namespace
