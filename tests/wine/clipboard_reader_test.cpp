// The Win32 clipboard reader itself under Wine: a text that xclip owns on an X server arrives
// through CF_UNICODETEXT as UTF-8; an empty clipboard is no text and an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/support/x_server.h"
#include "tests/wine/wine_fixture.h"

namespace {

using testsupport::ClipboardOwner;
using testsupport::TempDir;
using testsupport::XServer;

std::string hexOf(const std::string& text) {
    std::string hex = "text";
    for (char byte : text) {
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02x", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex + "\n";
}

// Same arrangement as the clipboard-mode tests: a private X server, and a Wine prefix of the
// suite's own whose desktop process knows that server.
class WineClipboardReader : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<XServer>();
        stopWineServer();
    }
    static void TearDownTestSuite() {
        stopWineServer();
        server.reset();
    }
    static std::string prefix() { return testsupport::wineFromEnvironment().prefix + "-x11"; }
    static void stopWineServer() {
        const char* home = std::getenv("HOME");
        testsupport::runProgram({"/usr/bin/wineserver", "-k"}, "",
                                {"WINEPREFIX=" + prefix(), "PATH=/usr/bin:/bin",
                                 std::string("HOME=") + (home != nullptr ? home : "/root")},
                                "/", 60);
    }

    // One read by the probe program, with `text` owned by xclip, or with no owner at all.
    static std::string readOnce(const std::optional<std::string>& text) {
        std::unique_ptr<ClipboardOwner> owner;
        if (text) owner = std::make_unique<ClipboardOwner>(*server, *text);
        TempDir work;
        const char* probe = std::getenv("TYPORIN_CLIPBOARD_PROBE");
        if (probe == nullptr) throw std::runtime_error("TYPORIN_CLIPBOARD_PROBE is not set");
        testsupport::Wine wine = testsupport::wineFromEnvironment();
        wine.exe = probe;
        const auto run =
            testsupport::runProgram(testsupport::wineCommand(wine, prefix()), "",
                                    winetest::environment(work, server->name()), work.path, 300);
        return run.out + run.err;
    }

    static inline std::unique_ptr<XServer> server;
};

TEST_F(WineClipboardReader, FindsNoTextInAnEmptyClipboardAndReadsPlainAndChinesePaths) {
    // Nobody owns the clipboard yet: no text, and the reader says why with an error.
    const std::string empty = readOnce(std::nullopt);
    EXPECT_TRUE(empty.starts_with("text\nerror ")) << empty;
    const std::string plain = "Z:\\tmp\\fonts";
    EXPECT_EQ(readOnce(plain), hexOf(plain) + "no error\n");
    const std::string chinese = "D:\\字体\\霞鹜文楷 \xF0\x9F\x98\x80";
    EXPECT_EQ(readOnce(chinese), hexOf(chinese) + "no error\n");
}

}  // namespace
