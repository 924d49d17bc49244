#include <dlfcn.h>

#include "platform/library.h"

namespace platform {

namespace {

// dlerror() is the only description the loader gives; it names the library itself, so the
// text needs no name of ours in front.
std::string loaderMessage() {
    const char* message = ::dlerror();
    return message != nullptr ? message : "unknown error";
}

}  // namespace

std::expected<Library, Error> loadLibrary(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::unexpected(Error{loaderMessage(), 0});
    return Library{handle};
}

std::expected<void*, Error> findSymbol(Library library, const std::string& name) {
    ::dlerror();  // a null address can be a valid one, so only dlerror tells
    void* address = ::dlsym(library.handle, name.c_str());
    if (address == nullptr) {
        const char* message = ::dlerror();
        if (message != nullptr) return std::unexpected(Error{"find " + name + ": " + message, 0});
    }
    return address;
}

}  // namespace platform
