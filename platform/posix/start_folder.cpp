#include "platform/start_folder.h"

namespace platform {

// POSIX paths are taken as they are: nothing to resolve.
StartFolder::StartFolder(const std::string&) {}

StartFolder::~StartFolder() = default;

}  // namespace platform
