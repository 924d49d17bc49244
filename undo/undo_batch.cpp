#include "undo/undo_batch.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "journal/fingerprint.h"
#include "journal/journal.h"
#include "platform/file_identity.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/read_file.h"
#include "platform/start_folder.h"

namespace undo {

namespace {

// What lies at a path now.
struct Found {
    std::optional<platform::FileStamp> stamp;  // set when a file is there
    std::optional<platform::Error> error;      // set when the system would not say
};

Found look(const std::string& path) {
    auto stamp = platform::fileStamp(path);
    if (stamp) return {*stamp, std::nullopt};
    if (platform::isNotFoundError(stamp.error())) return {};
    return {std::nullopt, stamp.error()};
}

// No batch reads a larger font whole (nor makes a larger picture), so no fingerprint is of a
// larger file; the bound keeps a journal's sizes from making undo read more.
constexpr std::uint64_t kMaxFingerprintedBytes = std::uint64_t{1} << 30;

// Whether the file at `path` (with stamp `stamp`) holds exactly the content `content`: its size
// first, its bytes only when that matches.
std::expected<bool, platform::Error> holds(const std::string& path,
                                           const platform::FileStamp& stamp,
                                           const journal::Fingerprint& content) {
    if (stamp.size != content.size || content.size > kMaxFingerprintedBytes) return false;
    auto bytes = platform::readWholeFile(path, static_cast<std::size_t>(content.size));
    if (!bytes) return std::unexpected(bytes.error().error);
    return journal::fingerprintOf(*bytes, content.kind) == content;
}

// What the batch did to one preview path. Its first record tells whether the batch created the
// file. Records of a path come from the main thread (`preview`) and from the workers
// (`written`), so their order in the journal is not the order of the pictures: a picture was
// left unfinished when the path has fewer `written` records than `preview` records.
struct PreviewHistory {
    std::size_t line = 0;  // of the first record
    bool existedBefore = false;
    std::optional<journal::Fingerprint> before;
    std::size_t opened = 0;
    std::vector<journal::PreviewWritten> written;
};

class Undoer {
  public:
    Undoer(const ReadJournal& read, const UndoIo& io) : read_(read), io_(io) {
        for (const Step& step : read_.steps) {
            if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record)) {
                auto [it, first] = previews_.try_emplace(platform::nameKey(opened->path));
                if (first) {
                    it->second.line = step.line;
                    it->second.existedBefore = opened->existed;
                    it->second.before = opened->before;
                }
                ++it->second.opened;
            } else if (const auto* written = std::get_if<journal::PreviewWritten>(&step.record)) {
                previews_[platform::nameKey(written->path)].written.push_back(*written);
            } else if (const auto* font = std::get_if<journal::FontContent>(&step.record)) {
                fontContent_[font->path] = font->content;
            }
        }
    }

    // Whether the batch's files are here: a font still open to undo at its new name with the
    // content the batch left there, or, where no rename is open, a preview unchanged since the
    // batch wrote it. A copy made before the batch holds neither.
    bool holdsBatch() {
        bool renamesOpen = false;
        for (const Step& step : read_.steps) {
            const auto* rename = std::get_if<journal::Rename>(&step.record);
            if (rename == nullptr || read_.doneLines.contains(step.line)) continue;
            renamesOpen = true;
            const Found at = look(rename->to);
            if (!at.stamp) continue;
            // A batch stopped before it read the font has only the mark: in a copy (another
            // file number) its size and time, which copies keep, tell it.
            if (!fontContent_.contains(rename->to)) {
                const journal::FileMark mark = journal::markOf(*at.stamp);
                if (mark.size == rename->file.size && mark.modified == rename->file.modified)
                    return true;
                continue;
            }
            auto same = isTheFont(rename->to, *at.stamp, *rename);
            if (same && *same) return true;
        }
        if (renamesOpen) return false;
        for (const auto& [key, history] : previews_) {
            if (read_.doneLines.contains(history.line)) continue;
            for (const journal::PreviewWritten& written : history.written) {
                const Found at = look(written.path);
                if (!at.stamp) continue;
                std::expected<bool, platform::Error> same =
                    journal::markOf(*at.stamp) == written.file;
                if (written.content) same = holds(written.path, *at.stamp, *written.content);
                if (same && *same) return true;
            }
        }
        return false;
    }

    Outcome run() {
        auto& previews = previews_;
        removeTemporaries();
        // Backwards; a preview is handled where the batch first touched it.
        for (auto it = read_.steps.rbegin(); it != read_.steps.rend(); ++it) {
            if (read_.doneLines.contains(it->line)) continue;
            if (const auto* rename = std::get_if<journal::Rename>(&it->record)) {
                renameBack(it->line, *rename);
            } else if (const auto* opened = std::get_if<journal::PreviewOpened>(&it->record)) {
                auto history = previews.find(platform::nameKey(opened->path));
                if (history != previews.end() && history->second.line == it->line) {
                    removePreview(opened->path, history->second);
                    previews.erase(history);
                }
            }
        }
        return outcome_;
    }

  private:
    void leftAlone(std::string_view text) {
        ++outcome_.leftAlone;
        io_.say(std::string(text) + "\n");
    }

    void settled(std::size_t line) { io_.settled(line); }

    // The first folder on the way from the batch's folder to `path` that is a link or junction
    // now; the walk never entered one, so undo does not either. Empty when there is none.
    std::string linkOnTheWay(const std::string& path) {
        const std::string& root = read_.folder;
        std::string_view rest = std::string_view(path).substr(root.size());
        std::string folder = root;
        for (;;) {
            while (!rest.empty() && (rest[0] == '/' || rest[0] == platform::kSeparator))
                rest.remove_prefix(1);
            const std::size_t next = rest.find_first_of(platform::kSeparator == '/' ? "/" : "\\/");
            if (next == std::string_view::npos) return {};
            folder = platform::joinPath(folder, rest.substr(0, next));
            rest.remove_prefix(next);
            auto known = links_.find(folder);
            if (known == links_.end()) {
                auto kind = platform::fileKind(folder, platform::Links::DontFollow);
                known = links_.emplace(folder, kind && *kind == platform::FileKind::Link).first;
            }
            if (known->second) return folder;
        }
    }

    // Whether the file found at `path` is the font the batch renamed: by its content where the
    // batch read it, else by the mark taken before the rename.
    std::expected<bool, platform::Error> isTheFont(const std::string& path,
                                                   const platform::FileStamp& stamp,
                                                   const journal::Rename& rename) {
        auto content = fontContent_.find(rename.to);
        if (content != fontContent_.end()) return holds(path, stamp, content->second);
        return journal::markOf(stamp) == rename.file;
    }

    void renameBack(std::size_t line, const journal::Rename& rename) {
        if (std::string link = linkOnTheWay(rename.to); !link.empty()) {
            leftAlone("未恢复 " + rename.to + "：途经的文件夹 " + link + " 现在是链接，撤销不经过链接");
            return;
        }
        const Found atNew = look(rename.to);
        std::expected<bool, platform::Error> same = false;
        if (atNew.stamp) same = isTheFont(rename.to, *atNew.stamp, rename);
        if (!same) {
            if (!putBackMeanwhile(line, rename))
                leftAlone("未恢复 " + rename.to + "：" + same.error().text);
            return;
        }
        const Found atOld = look(rename.from);
        if (*same) {
            if (atOld.error) {
                leftAlone("未恢复 " + rename.to + "：" + atOld.error->text);
                return;
            }
            // The same file at the old name is the font itself where names differ only in letter
            // case and the file system ignores case.
            if (atOld.stamp) {
                auto a = platform::fileIdentity(rename.from);
                auto b = platform::fileIdentity(rename.to);
                if (!a || !b || !(*a == *b)) {
                    if (!putBackMeanwhile(line, rename))
                        leftAlone("未恢复 " + rename.to + "：原名 " + rename.from + " 已被占用");
                    return;
                }
            }
            if (io_.beforeChange) io_.beforeChange(rename.to);
            if (auto moved = platform::renameFile(rename.to, rename.from); !moved) {
                if (putBackMeanwhile(line, rename)) return;
                if (platform::isAlreadyExistsError(moved.error()))
                    leftAlone("未恢复 " + rename.to + "：原名 " + rename.from + " 已被占用");
                else
                    leftAlone("未恢复 " + rename.to + "：" + moved.error().text);
                return;
            }
            ++outcome_.restored;
            io_.say("已恢复原名 " + rename.to + " → " + rename.from + "\n");
            settled(line);
            return;
        }
        // The batch may have been stopped before this rename, the rename may have failed (a
        // name taken), or an earlier run put the font back: then the font lies at its old name
        // and there is nothing to undo.
        if (atOld.stamp) {
            auto back = isTheFont(rename.from, *atOld.stamp, rename);
            if (back && *back) {
                settled(line);
                return;
            }
        }
        if (atNew.error)
            leftAlone("未恢复 " + rename.to + "：" + atNew.error->text);
        else if (!atNew.stamp)
            leftAlone("未恢复 " + rename.to + "：文件已不存在");
        else
            leftAlone("未恢复 " + rename.to + "：文件在改名后已被改动");
    }

    // Whether the font of `rename` was put back since this run looked (by another undo running
    // at the same time): nothing at its new name, the font itself at its old name. The step is
    // then settled, and no failure is told that the disk no longer shows.
    bool putBackMeanwhile(std::size_t line, const journal::Rename& rename) {
        const Found atNew = look(rename.to);
        if (atNew.stamp || atNew.error) return false;
        const Found atOld = look(rename.from);
        if (!atOld.stamp) return false;
        auto back = isTheFont(rename.from, *atOld.stamp, rename);
        if (!back || !*back) return false;
        settled(line);
        return true;
    }

    // A step kept for good with its line: nothing of the batch's to take away.
    void kept(std::size_t line, std::string_view text) {
        ++outcome_.kept;
        io_.say(std::string(text) + "\n");
        settled(line);
    }

    void removePreview(const std::string& path, const PreviewHistory& history) {
        if (std::string link = linkOnTheWay(path); !link.empty()) {
            leftAlone("未删除 " + path + "：途经的文件夹 " + link + " 现在是链接，撤销不经过链接");
            return;
        }
        const Found now = look(path);
        if (now.error) {
            leftAlone("未删除 " + path + "：" + now.error->text);
            return;
        }
        if (!now.stamp) {  // never made, or removed since: nothing to take away
            settled(history.line);
            return;
        }
        // The batch writes previews into files alone: a folder at the name was there before it
        // or came after, and the batch wrote nothing into it.
        if (auto kind = platform::fileKind(path, platform::Links::DontFollow);
            kind && *kind == platform::FileKind::Directory) {
            kept(history.line, "保留 " + path + "：这是一个文件夹，批次没有改动它，没有丢失");
            return;
        }
        if (history.existedBefore) {
            std::expected<bool, platform::Error> same = false;
            if (history.before) same = holds(path, *now.stamp, *history.before);
            if (!same) {
                leftAlone("未删除 " + path + "：" + same.error().text);
                return;
            }
            // The batch's own picture (or its empty file) goes, and the content kept beside the
            // journal comes back in its place, when the kept copy is that content.
            if (!*same && history.before && isOwn(path, *now.stamp, history) &&
                putBack(path, *history.before)) {
                io_.say("已恢复预览图 " + path + " 原有的内容\n");
                settled(history.line);
                return;
            }
            ++outcome_.kept;
            if (*same) {
                io_.say("保留 " + path + "：内容与批次之前相同，没有丢失\n");
            } else if (history.before && history.before->size == 0) {
                // An empty file (the leftover of a batch stopped on the way) held nothing.
                io_.say("保留 " + path + "：批次之前这里是一个空文件，没有丢失内容\n");
            } else {
                ++outcome_.lost;
                io_.say("保留 " + path + "：批次覆盖了原有的文件，原有内容无法恢复\n");
            }
            settled(history.line);
            return;
        }
        auto own = isOwn(path, *now.stamp, history);
        if (!own) {
            if (platform::isNotFoundError(own.error())) {  // removed meanwhile
                settled(history.line);
                return;
            }
            leftAlone("未删除 " + path + "：" + own.error().text);
            return;
        }
        if (!*own) {
            // A preview the batch never wrote whole (stopped on the way, or its `written` record
            // cut) proves nothing about a file with content at its path now, which may be
            // anyone's: it is kept for good.
            if (history.written.size() < history.opened) {
                kept(history.line, "保留 " + path + "：批次没有写成这个预览图，这个文件不是批次写的");
                return;
            }
            leftAlone("未删除 " + path + "：预览图在批次之后已被改动");
            return;
        }
        if (io_.beforeChange) io_.beforeChange(path);
        if (auto removed = platform::removeFile(path); !removed) {
            if (platform::isNotFoundError(removed.error())) {  // removed meanwhile
                settled(history.line);
                return;
            }
            leftAlone("未删除 " + path + "：" + removed.error().text);
            return;
        }
        ++outcome_.removed;
        io_.say("已删除预览图 " + path + "\n");
        settled(history.line);
    }

    // The batch's temporary files in the folders of its previews, which only a killed batch
    // leaves: known by the name, which holds the batch's journal's, and never a link.
    void removeTemporaries() {
        if (io_.temporaryPrefix.empty()) return;
        std::set<std::string> folders;
        for (const Step& step : read_.steps) {
            if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record))
                folders.insert(std::string(platform::folderOf(opened->path)));
        }
        for (const std::string& folder : folders) {
            if (!linkOnTheWay(folder + "x").empty()) continue;
            auto entries = platform::listDirectory(folder.empty() ? "." : folder);
            if (!entries) continue;
            for (const platform::DirectoryEntry& entry : *entries) {
                std::string_view name = entry.name;
                if (!name.starts_with(io_.temporaryPrefix) || !name.ends_with(".tmp")) continue;
                name.remove_prefix(io_.temporaryPrefix.size());
                name.remove_suffix(4);
                if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
                    continue;
                const std::string path = folder + entry.name;
                auto kind = platform::fileKind(path, platform::Links::DontFollow);
                if (kind && *kind == platform::FileKind::Other) (void)platform::removeFile(path);
            }
        }
    }

    // Whether the file at `path` is the batch's own: a picture it wrote whole, unchanged since;
    // or an empty file, which the batch leaves until a picture is moved into place (whatever
    // stopped it) and which holds nothing to lose.
    std::expected<bool, platform::Error> isOwn(const std::string& path,
                                               const platform::FileStamp& stamp,
                                               const PreviewHistory& history) {
        if (stamp.size == 0) return true;
        for (const journal::PreviewWritten& written : history.written) {
            if (written.content) {
                auto same = holds(path, stamp, *written.content);
                if (!same || *same) return same;
            } else if (journal::markOf(stamp) == written.file) {
                return true;
            }
        }
        return false;
    }

    // Puts the kept copy of `content` at `path` in place of what is there, as one rename from a
    // file beside it; false when there is no such copy or it cannot be put there.
    bool putBack(const std::string& path, const journal::Fingerprint& content) {
        if (io_.keptFolder.empty() || content.size > journal::maxKeptPreviewBytes) return false;
        const std::string kept = platform::joinPath(io_.keptFolder, journal::keptNameOf(content));
        auto bytes = platform::readWholeFile(kept, static_cast<std::size_t>(content.size));
        if (!bytes || journal::fingerprintOf(*bytes, content.kind) != content) return false;
        const std::string temporary =
            std::string(platform::folderOf(path)) + "~typorin-undo-" +
            std::to_string(platform::currentProcessId()) + ".tmp";
        auto file = platform::createOrEmpty(temporary);
        if (!file) return false;
        const bool written = platform::writeAll(*file, *bytes) && platform::closeChecked(*file);
        platform::closeFile(*file);
        if (!written || !platform::replaceFile(temporary, path)) {
            (void)platform::removeFile(temporary);
            return false;
        }
        return true;
    }

    const ReadJournal& read_;
    const UndoIo& io_;
    Outcome outcome_;
    std::map<std::string, PreviewHistory> previews_;           // by name key
    std::map<std::string, journal::Fingerprint> fontContent_;  // by the font's new path
    std::map<std::string, bool> links_;                        // folder: is it a link now
};

std::string below(const std::string& path, const std::string& from, const std::string& to) {
    std::string_view rest = std::string_view(path).substr(from.size());
    while (!rest.empty() && (rest[0] == '/' || rest[0] == platform::kSeparator))
        rest.remove_prefix(1);
    return platform::joinPath(to, rest);
}

}  // namespace

Outcome undoBatch(const ReadJournal& read, const UndoIo& io) {
    // The journal's paths lie below the batch's folder and hold the names as the walk listed
    // them: they reach the system as they are, as they did in the batch.
    const platform::StartFolder startFolder(read.folder);
    return Undoer(read, io).run();
}

bool holdsBatch(const ReadJournal& read) {
    const platform::StartFolder startFolder(read.folder);
    const UndoIo quiet{[](std::string_view) {}, [](std::size_t) {}, {}, {}, {}};
    return Undoer(read, quiet).holdsBatch();
}

ReadJournal movedTo(const ReadJournal& read, const std::string& folder) {
    ReadJournal moved = read;
    const std::string& from = read.folder;
    for (Step& step : moved.steps) {
        std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, journal::Rename>) {
                    r.from = below(r.from, from, folder);
                    r.to = below(r.to, from, folder);
                } else if constexpr (std::is_same_v<T, journal::PreviewOpened> ||
                                     std::is_same_v<T, journal::PreviewWritten> ||
                                     std::is_same_v<T, journal::FontContent>) {
                    r.path = below(r.path, from, folder);
                }
            },
            step.record);
    }
    moved.start.folder = folder;
    moved.folder = folder;
    return moved;
}

}  // namespace undo
