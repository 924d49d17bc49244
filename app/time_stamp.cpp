/*
 * Formats the platform's current local time for the dialogue's lines.
 */
#include "app/time_stamp.h"

#include "batch/log.h"

namespace app {

std::string timeStampNow() {
    return batch::formatTimeStamp(platform::localNow());
}

}  // namespace app
