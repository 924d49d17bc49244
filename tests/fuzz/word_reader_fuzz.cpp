// The word reader over arbitrary console bytes: words are read until the input ends. A 0xFF
// byte stands for a failing read, so that failures meet every state of the decoder too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/word_reader.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t next = 0;
    app::ConsoleInput input;
    input.readByte = [&]() -> std::expected<std::optional<std::uint8_t>, std::string> {
        if (next == size) return std::optional<std::uint8_t>();
        const std::uint8_t byte = data[next++];
        if (byte == 0xFF) return std::unexpected(std::string("read failed"));
        return std::optional<std::uint8_t>(byte);
    };
    std::string word;
    // Every call but the last takes at least one byte or one pending byte.
    for (std::size_t calls = 0; calls <= 2 * size + 2; ++calls) {
        const auto error = app::readWord(input, word);
        if (error && error->kind == app::WordError::EndOfInput) return 0;
    }
    fuzzsupport::fail("the word reader does not reach the end of its input");
}
