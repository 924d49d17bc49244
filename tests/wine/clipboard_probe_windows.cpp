// A Windows program that reads the clipboard once through the Win32 reader and prints what it
// got, for the tests that drive it under Wine from Linux: "text " and the text's bytes in hex,
// then "error" and the error's code, or "no error".
#include <cstdio>
#include <string>

#include "clipboard/clipboard.h"
#include "platform/console.h"

int main() {
    if (auto bound = clipboard::BindAtStart(); !bound) {
        platform::writeStderr(bound.error().text + "\n");
        return 2;
    }
    const clipboard::Result read = clipboard::ReadAll();
    std::string report = "text";
    for (char byte : read.text) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(byte));
        report += hex;
    }
    report += read.error ? "\nerror " + std::to_string(read.error->code) + "\n" : "\nno error\n";
    platform::writeStdout(report);
    return 0;
}
