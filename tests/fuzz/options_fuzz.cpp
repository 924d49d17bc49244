// The option parser: the fuzzed bytes, split at NUL bytes, are the command line's arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/options.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One empty argument exists from the start and each NUL opens another, so no input gives one
    // empty argument and the bytes a, 0, b, 0 give "a", "b" and "".
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    batch::registerOptions();
    const batch::ParseOutcome outcome = batch::parseOptions("typorin", arguments);
    if (outcome.exitStatus && *outcome.exitStatus != 0 && *outcome.exitStatus != 2)
        fuzzsupport::fail("exit status other than 0 or 2");
    if (outcome.exitStatus && outcome.message.empty()) fuzzsupport::fail("ends without a word");
    // Each argument also goes straight to the number parser, whether or not parseOptions accepted
    // the line.
    for (const std::string& argument : arguments) {
        bool outOfRange = false;
        (void)batch::parseNumber(argument, outOfRange);
    }
    return 0;
}
