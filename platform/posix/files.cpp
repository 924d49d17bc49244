#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/posix/rename_steps.h"
#include "platform/posix/system_error.h"

namespace platform {

std::expected<FileKind, Error> fileKind(const std::string& path, Links links) {
    const bool follow = links == Links::Follow;
    struct stat status {};
    int result;
    do {
        result = follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::unexpected(systemError((follow ? "stat " : "lstat ") + path, errno));
    if (S_ISDIR(status.st_mode)) return FileKind::Directory;
    if (S_ISLNK(status.st_mode)) return FileKind::Link;
    return FileKind::Other;
}

bool isAlreadyExistsError(const Error& error) {
    return error.code == EEXIST || error.code == ENOTEMPTY;
}

bool isNotFoundError(const Error& error) {
    return error.code == ENOENT || error.code == ENOTDIR;
}

bool isNameTooLongError(const Error& error) {
    return error.code == ENAMETOOLONG;
}

namespace {

// Most file systems fill in d_type, which saves a status query per entry; some leave it
// DT_UNKNOWN.
std::optional<FileKind> kindOf(const dirent& entry) {
    switch (entry.d_type) {
        case DT_UNKNOWN:
            return std::nullopt;
        case DT_DIR:
            return FileKind::Directory;
        case DT_LNK:
            return FileKind::Link;
        default:
            return FileKind::Other;
    }
}

}  // namespace

std::expected<std::vector<DirectoryEntry>, Error> listDirectory(const std::string& path) {
    DIR* opened;
    do {
        opened = ::opendir(path.c_str());
    } while (opened == nullptr && errno == EINTR);
    if (opened == nullptr) return std::unexpected(systemError("open " + path, errno));
    // closedir must run on every way out; its own failure changes nothing for the caller.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opened, ::closedir);

    std::vector<DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            // An interrupted read leaves the stream where it was, so reading on loses nothing.
            if (errno == EINTR) continue;
            if (errno != 0) return std::unexpected(systemError("read " + path, errno));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), kindOf(*entry)});
    }
    return entries;
}

namespace {

bool refusesNoReplaceFlag(int errnum) {
    return errnum == EINVAL || errnum == ENOSYS;
}

bool refusesHardLinks(int errnum) {
    return errnum == EPERM || errnum == EOPNOTSUPP || errnum == ENOSYS || errnum == EMLINK;
}

int renameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace

const RenameCalls kSystemRenameCalls{renameNoReplace, ::link, ::unlink, ::rename};

int moveWithoutReplacing(const char* from, const char* to, const RenameCalls& calls) {
    if (calls.renameNoReplace(from, to) == 0) return 0;
    if (!refusesNoReplaceFlag(errno)) return errno;

    // The file system cannot rename exclusively; a hard link can be made exclusively.
    if (calls.link(from, to) == 0) {
        if (calls.unlink(from) == 0) return 0;
        const int failure = errno;
        calls.unlink(to);  // back to one name, the old one
        return failure;
    }
    if (!refusesHardLinks(errno)) return errno;

    // Neither is possible here (FAT and some network file systems); the caller has checked
    // that nothing lies at the target.
    return calls.rename(from, to) == 0 ? 0 : errno;
}

std::expected<void, Error> renameFile(const std::string& from, const std::string& to) {
    if (const int failure = moveWithoutReplacing(from.c_str(), to.c_str(), kSystemRenameCalls);
        failure != 0)
        return std::unexpected(systemError("rename " + from + " " + to, failure));
    return {};
}

std::expected<void, Error> replaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(systemError("rename " + from + " " + to, errno));
    return {};
}

std::expected<void, Error> removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(systemError("remove " + path, errno));
    return {};
}

std::expected<void, Error> removeEmptyFolder(const std::string& path) {
    // rmdir refuses a link (ENOTDIR) and a folder that is not empty.
    if (::rmdir(path.c_str()) != 0) return std::unexpected(systemError("remove " + path, errno));
    return {};
}

}  // namespace platform
