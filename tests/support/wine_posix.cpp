#include <cstdlib>
#include <stdexcept>

#include "tests/support/wine.h"

namespace testsupport {

namespace {

std::string required(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) +
                                 " is not set: run these tests through the "
                                 "Windows build's ctest");
    return value;
}

}  // namespace

Wine wineFromEnvironment() {
    return {required("TYPORIN_EXE"), required("TYPORIN_WINE_RUN"), required("TYPORIN_WINE_PREFIX")};
}

std::vector<std::string> wineCommand(const Wine& wine, const std::string& prefix,
                                     const std::vector<std::string>& args) {
    std::vector<std::string> argv = {wine.run, prefix, wine.exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string onDriveZ(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

}  // namespace testsupport
