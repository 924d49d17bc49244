#include "clipboard/clipboard.h"

#include "clipboard/backend.h"

namespace clipboard {

Result ReadAll() {
    return readAll();
}

}  // namespace clipboard
