#pragma once

#include "clipboard/clipboard.h"

namespace clipboard {

// One complete read through the system's clipboard; each platform has its own.
Result readAll();

}  // namespace clipboard
