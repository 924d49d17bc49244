#include "clipboard/backend.h"

namespace clipboard {

// A system without a clipboard reader: every read finds no text.
Result readAll() {
    return Result{"", platform::Error{"no text", 0}};
}

}  // namespace clipboard
