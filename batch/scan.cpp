#include "batch/scan.h"

#include <memory>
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
#include "platform/tree_walk.h"

namespace batch {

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

    platform::walkTree(dir, [&](const platform::TreeEntry& entry) {
        if (entry.kind == platform::FileKind::Directory) {
            if (!isOneOf(entry.path, installed)) return true;
            walk.leftOut.push_back(entry.path);
        } else if (hasFontExtension(entry.path)) {
            paths.push_back(entry.path);
        }
        return false;
    });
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
