/*
 * Tests attribute bits by mask: comparing with the whole of `kBoth` demands both bits, where a
 * non-zero test would accept either.
 */
#include "platform/windows/protected_folder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

bool isProtectedSystemFolder(unsigned long attributes) {
    constexpr unsigned long kBoth = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & kBoth) == kBoth;
}

}  // namespace platform
