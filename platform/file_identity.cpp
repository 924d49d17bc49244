/*
 * Names an open file by the device and file number in its stamp; a failed stamp's error is passed
 * on unchanged.
 */
#include "platform/file_identity.h"

#include "platform/file_stamp.h"

namespace platform {

std::expected<FileIdentity, Error> fileIdentity(const File& file) {
    auto stamp = fileStamp(file);
    if (!stamp) return std::unexpected(stamp.error());
    return FileIdentity{stamp->device, stamp->file};
}

}  // namespace platform
