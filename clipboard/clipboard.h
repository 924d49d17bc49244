#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/error.h"

namespace clipboard {

// Text and no error, or empty text and the error that stopped the read.
struct Result {
    std::string text;  // UTF-8
    std::optional<platform::Error> error;
};

// The text that the system clipboard holds right now.
Result ReadAll();

// Binds the system's clipboard functions once, before the program prints anything. An error
// carries the whole message for standard error; the program then ends with exit status 2.
std::expected<void, platform::Error> BindAtStart();

}  // namespace clipboard
