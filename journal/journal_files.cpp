/*
 * Finds the journals in a folder and reads one of them. The folder listing gives bare names,
 * journal::journalsNewestFirst picks and orders them, and the names come back as paths that can be
 * passed to readJournalFile, which hands the file's bytes to readJournal.
 */
#include "journal/journal_files.h"

#include "journal/journal.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/read_file.h"

namespace undo {

std::expected<std::vector<std::string>, std::string> journalsNewestFirst(
    const std::string& folder) {
    auto entries = platform::listDirectory(folder);
    if (!entries) return std::unexpected(entries.error().text);
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (const platform::DirectoryEntry& entry : *entries) {
        // A folder could carry a journal's name, so folders are dropped here, where the kind of
        // the entry is still known.
        if (entry.kind != platform::FileKind::Directory) names.push_back(entry.name);
    }
    std::vector<std::string> paths;
    for (const std::string& name : journal::journalsNewestFirst(names))
        paths.push_back(platform::joinPath(folder, name));
    return paths;
}

std::expected<ReadJournal, std::string> readJournalFile(const std::string& path) {
    // One byte over the bound tells a journal that is too large from one that just fits.
    auto bytes = platform::readWholeFile(path, journal::maxFileBytes + 1);
    // When the read fails and the file's stamp shows it over the bound, the message gives the
    // limit; otherwise the read's own error is passed on.
    if (!bytes) {
        if (auto size = platform::fileStamp(path); size && size->size > journal::maxFileBytes)
            return std::unexpected("日志大于 " + std::to_string(journal::maxFileBytes) +
                                   " 字节，不予读取");
        return std::unexpected(bytes.error().error.text);
    }
    // The view borrows `bytes`, which is gone on return.
    return readJournal(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace undo
