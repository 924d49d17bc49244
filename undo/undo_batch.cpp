#include "undo/undo_batch.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/journal.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/start_folder.h"

namespace undo {

namespace {

// What lies at a path now.
struct Found {
    std::optional<journal::FileMark> mark;  // set when a file is there
    std::optional<platform::Error> error;   // set when the system would not say
};

Found look(const std::string& path) {
    auto stamp = platform::fileStamp(path);
    if (stamp) return {journal::markOf(*stamp), std::nullopt};
    if (platform::isNotFoundError(stamp.error())) return {};
    return {std::nullopt, stamp.error()};
}

// What the batch did to one preview path. Its first record tells whether the batch created the
// file. Records of a path come from the main thread (`preview`) and from the workers
// (`written`), so their order in the journal is not the order of the pictures: a picture was
// left unfinished when the path has fewer `written` records than `preview` records.
struct PreviewHistory {
    bool existedBefore = false;
    std::size_t opened = 0;
    std::vector<journal::FileMark> written;
};

class Undoer {
  public:
    Undoer(const ReadJournal& read, const std::function<void(std::string_view)>& say)
        : read_(read), say_(say) {}

    Outcome run() {
        std::map<std::string, PreviewHistory> previews;
        for (const Step& step : read_.steps) {
            if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record)) {
                auto [it, first] = previews.try_emplace(opened->path);
                if (first) it->second.existedBefore = opened->existed;
                ++it->second.opened;
            } else if (const auto* written = std::get_if<journal::PreviewWritten>(&step.record)) {
                previews[written->path].written.push_back(written->file);
            }
        }
        // Backwards; a preview is handled where the batch first touched it.
        for (auto it = read_.steps.rbegin(); it != read_.steps.rend(); ++it) {
            if (const auto* rename = std::get_if<journal::Rename>(&it->record)) {
                renameBack(*rename);
            } else if (const auto* opened = std::get_if<journal::PreviewOpened>(&it->record)) {
                auto history = previews.find(opened->path);
                if (history != previews.end()) {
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
        say_(std::string(text) + "\n");
    }

    void renameBack(const journal::Rename& rename) {
        const Found atNew = look(rename.to);
        if (atNew.mark == rename.file) {
            // The same file at the old name is the font itself where names differ only in letter
            // case and the file system ignores case.
            const Found atOld = look(rename.from);
            if (atOld.error) {
                leftAlone("未恢复 " + rename.to + "：" + atOld.error->text);
                return;
            }
            if (atOld.mark && *atOld.mark != rename.file) {
                leftAlone("未恢复 " + rename.to + "：原名 " + rename.from + " 已被占用");
                return;
            }
            if (auto moved = platform::renameFile(rename.to, rename.from); !moved) {
                if (platform::isAlreadyExistsError(moved.error()))
                    leftAlone("未恢复 " + rename.to + "：原名 " + rename.from + " 已被占用");
                else
                    leftAlone("未恢复 " + rename.to + "：" + moved.error().text);
                return;
            }
            ++outcome_.restored;
            say_("已恢复原名 " + rename.to + " → " + rename.from + "\n");
            return;
        }
        // The batch may have been stopped before this rename, or the rename may have failed (a
        // name taken): then the font still lies at its old name and there is nothing to undo.
        const Found atOld = look(rename.from);
        if (atOld.mark == rename.file) return;
        if (atNew.error)
            leftAlone("未恢复 " + rename.to + "：" + atNew.error->text);
        else if (!atNew.mark)
            leftAlone("未恢复 " + rename.to + "：文件已不存在");
        else
            leftAlone("未恢复 " + rename.to + "：文件在改名后已被改动");
    }

    void removePreview(const std::string& path, const PreviewHistory& history) {
        if (history.existedBefore) {
            leftAlone("保留 " + path + "：批次覆盖了原有的文件，原有内容无法恢复");
            return;
        }
        const Found now = look(path);
        if (now.error) {
            leftAlone("未删除 " + path + "：" + now.error->text);
            return;
        }
        if (!now.mark) return;  // never made, or removed since: nothing to take away
        // A file the batch wrote whole is its own while it is unchanged. An unfinished picture
        // is the batch's own when the batch was stopped on the way; after a whole batch only an
        // empty file (a picture that could not be written) is.
        const bool finished = history.written.size() >= history.opened;
        const bool batchsOwn = std::find(history.written.begin(), history.written.end(),
                                         *now.mark) != history.written.end() ||
                               (!finished && (!read_.ended || now.mark->size == 0));
        if (!batchsOwn) {
            leftAlone("未删除 " + path + "：预览图在批次之后已被改动");
            return;
        }
        if (auto removed = platform::removeFile(path); !removed) {
            leftAlone("未删除 " + path + "：" + removed.error().text);
            return;
        }
        ++outcome_.removed;
        say_("已删除预览图 " + path + "\n");
    }

    const ReadJournal& read_;
    const std::function<void(std::string_view)>& say_;
    Outcome outcome_;
};

}  // namespace

Outcome undoBatch(const ReadJournal& read, const std::function<void(std::string_view)>& say) {
    // The journal's paths lie below the batch's folder and hold the names as the walk listed
    // them: they reach the system as they are, as they did in the batch.
    const platform::StartFolder startFolder(read.start.folder);
    return Undoer(read, say).run();
}

}  // namespace undo
