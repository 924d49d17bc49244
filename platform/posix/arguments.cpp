/*
 * Copies argv[0] up to argv[argc - 1] into strings of their own.
 */
#include "platform/arguments.h"

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
