#pragma once

namespace platform {

// True for the attributes of a folder that Windows keeps for itself: hidden and system at
// once, what File Explorer calls a protected operating-system file ("$RECYCLE.BIN",
// "System Volume Information"). Either attribute alone is no such folder: a folder customised
// with desktop.ini often carries the system or read-only attribute by itself.
bool isProtectedSystemFolder(unsigned long attributes);

}  // namespace platform
