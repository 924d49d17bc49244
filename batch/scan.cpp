#include "batch/scan.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "journal/journal.h"
#include "batch/paths.h"
#include "batch/preview_pipeline.h"
#include "platform/console.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/installed_fonts.h"
#include "platform/path.h"
#include "platform/processors.h"
#include "platform/start_folder.h"

namespace batch {

namespace {

// One directory being walked: its path, its entries sorted by name and the next to examine.
struct Level {
    std::string path;
    std::vector<platform::DirectoryEntry> entries;
    std::size_t next = 0;
};

// A directory that cannot be listed is skipped with all it holds.
std::optional<Level> openLevel(std::string path) {
    auto entries = platform::listDirectory(path);
    if (!entries) return std::nullopt;
    // std::string compares as unsigned char: UTF-8 byte order, which is code point order.
    std::sort(entries->begin(), entries->end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return Level{std::move(path), std::move(*entries), 0};
}

// What an entry is, without following a link; nullopt when it cannot be examined.
std::optional<platform::FileKind> examine(const platform::DirectoryEntry& entry,
                                          const std::string& path) {
    if (entry.kind) return entry.kind;
    auto kind = platform::fileKind(path, platform::Links::DontFollow);
    if (!kind) return std::nullopt;
    return *kind;
}

}  // namespace

std::vector<std::string> collectFontPaths(const std::string& dir) {
    return walkFonts(dir, platform::installedFontFolders()).fonts;
}

Walk walkFonts(const std::string& dir, std::span<const std::string> installedFolders) {
    const platform::StartFolder startFolder(dir);
    Walk walk;
    std::vector<std::string>& paths = walk.fonts;
    auto startKind = platform::fileKind(dir, platform::Links::DontFollow);
    if (!startKind) return walk;
    if (*startKind != platform::FileKind::Directory) {
        if (hasFontExtension(dir)) paths.push_back(dir);
        return walk;
    }
    // A renamed installed font is no longer installed: the system loads these by file name.
    const std::vector<platform::FileIdentity> installed = identitiesOf(installedFolders);
    if (isOneOf(dir, installed)) {
        walk.leftOut.push_back(dir);
        return walk;
    }

    // An explicit stack rather than recursion, so that no depth of tree can exhaust the call
    // stack.
    std::vector<Level> stack;
    if (auto start = openLevel(dir)) stack.push_back(std::move(*start));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const platform::DirectoryEntry& entry = level.entries[level.next++];
        std::string path = platform::joinPath(level.path, entry.name);
        auto kind = examine(entry, path);
        if (!kind) continue;  // vanished since the listing, or not ours to examine
        // The recycle bin and its like: a deleted font renamed there could not be restored.
        if (entry.protectedSystemFolder) continue;
        if (*kind == platform::FileKind::Directory) {
            if (isOneOf(path, installed)) {
                walk.leftOut.push_back(std::move(path));
                continue;
            }
            if (auto sub = openLevel(std::move(path))) stack.push_back(std::move(*sub));
        } else if (hasFontExtension(path)) {
            paths.push_back(std::move(path));
        }
    }
    return walk;
}

void main221(const std::string& dir) {
    const unsigned processors = platform::usableProcessors();
    runBatch(dir, processors > 1 ? processors : 0, journal::journalFolder);
}

void runBatch(const std::string& dir, unsigned workers, const JournalFolder& journalFolder,
              const InstalledFonts& installed) {
    // Every path of the batch, renames and previews included, is formed below `dir`.
    const platform::StartFolder startFolder(dir);
    // The walk lists the folder the system reaches, the paths it forms are clean texts: a ".."
    // after a link makes them two folders. Such a folder is refused whole.
    if (const std::string clean = platform::cleanPath(dir); clean != dir) {
        auto reached = platform::fileIdentity(dir);
        auto named = platform::fileIdentity(clean);
        if (reached && !(named && *named == *reached)) {
            platform::writeStderr("目录 " + dir + " 里的“..”跟在链接后面，系统到达的文件夹不是 " +
                                  clean + "，这次不处理这个目录。\n");
            return;
        }
    }
    Walk walk = walkFonts(dir, installed.folders);
    for (const std::string& folder : walk.leftOut)
        platform::writeStdout(std::string(kLeftOutFolderLine) + folder + "\n");
    const std::vector<std::string> paths =
        withoutInstalledFiles(std::move(walk.fonts), installed.files, platform::writeStdout);
    if (paths.empty()) return;
    // Without a journal the batch goes on: one line says so, before any font's.
    std::unique_ptr<journal::Journal> journal;
    if (journalFolder) {
        auto folder = journalFolder();
        auto started = folder ? journal::Journal::start(*folder, dir)
                              : std::unexpected(folder.error());
        if (started)
            journal = std::move(*started);
        else
            platform::writeStderr(journal::failureLine(started.error()));
    }
    {
        PreviewPipeline pipeline(workers, platform::writeStdout, platform::writeStderr,
                                 journal.get());
        for (const std::string& path : paths)
            pipeline.handle(path);
    }  // every preview written
    if (journal) {
        if (auto failed = journal->end()) platform::writeStderr(journal::failureLine(*failed));
    }
}

}  // namespace batch
