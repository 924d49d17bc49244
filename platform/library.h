#pragma once

#include <expected>
#include <string>

#include "platform/error.h"

namespace platform {

// A system library loaded while the program runs; stays loaded for the life of the process.
struct Library {
    void* handle = nullptr;
};

// Loads the library `name` ("libX11.so.6") as the system's loader finds it; on Windows a system
// library ("user32"), from the system folder only. Error text "<name>: <reason>".
std::expected<Library, Error> loadLibrary(const std::string& name);

// The address of the entry point `name` in `library`. Error text "find <name>: <reason>".
std::expected<void*, Error> findSymbol(Library library, const std::string& name);

}  // namespace platform
