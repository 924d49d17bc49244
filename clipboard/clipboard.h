#pragma once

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

}  // namespace clipboard
