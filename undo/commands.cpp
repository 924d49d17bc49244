#include "undo/commands.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "journal/journal.h"
#include "journal/time_stamp.h"
#include "platform/absolute_path.h"
#include "platform/append_file.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/path.h"
#include "journal/journal_files.h"
#include "undo/undo_batch.h"

namespace undo {

namespace {

// The start of the names of the temporary files of the batch of the journal at `path`.
std::string temporaryPrefixOf(const std::string& path) {
    std::string_view name = platform::lastElement(path);
    if (name.ends_with(".journal")) name.remove_suffix(8);
    return "~typorin-" + std::string(name) + "-";
}

// Whether the batch of the journal at `path` still runs: its process holds the batch's lock.
bool stillRunning(const std::string& path) {
    auto file = platform::openForLocking(path);
    if (!file) return false;
    auto taken = platform::tryLock(*file, platform::LockSlot::Batch);
    return taken && !*taken;
}

std::string summary(const ReadJournal& read, bool running = false) {
    std::size_t renames = 0;
    std::set<std::string> previews;
    for (const Step& step : read.steps) {
        if (std::holds_alternative<journal::Rename>(step.record)) ++renames;
        if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record))
            previews.insert(platform::nameKey(opened->path));
    }
    std::string text = read.start.time + "  " + read.start.folder + "  改名 " +
                       std::to_string(renames) + " 个字体，预览图 " +
                       std::to_string(previews.size()) + " 个，";
    if (running) return text + "进行中";
    const Progress progress = progressOf(read);
    switch (progress.state) {
        case UndoState::NotUndone:
            text += "未撤销";
            break;
        case UndoState::Partly:
            text += "部分撤销（还有 " + std::to_string(progress.left) + " 项未撤销）";
            break;
        case UndoState::Whole:
            text += "已撤销";
            break;
    }
    if (!read.ended) text += "（批次未正常结束）";
    return text;
}

void reportBadRecords(const std::string& path, const ReadJournal& read, const Console& console) {
    for (const BadRecord& bad : read.badRecords)
        console.err("日志 " + path + " 第 " + std::to_string(bad.line) + " 行有误，已跳过：" +
                    bad.reason + "\n");
    if (read.unreportedBadRecords > 0)
        console.err("日志 " + path + " 另有 " + std::to_string(read.unreportedBadRecords) +
                    " 行有误，已跳过，不再逐一列出\n");
}

// Appends records to the journal of the batch being undone, each in one write.
class JournalAppender {
  public:
    // `bytes`: the journal's size now.
    JournalAppender(platform::File file, std::uint64_t bytes)
        : file_(std::move(file)), bytes_(bytes) {}
    ~JournalAppender() { platform::closeFile(file_); }

    // The first failure is kept; nothing more is written after one.
    void append(const journal::Record& record) { write(journal::encode(record)); }
    void endCutLine() { write(journal::cutLineEnd); }
    std::optional<std::string> close() {
        if (auto closed = platform::closeChecked(file_); !closed && !failure_)
            failure_ = closed.error().text;
        return failure_;
    }

  private:
    void write(std::string_view line) {
        if (failure_) return;
        // A journal undo would refuse to read again is never made.
        if (bytes_ + line.size() > journal::maxFileBytes) {
            failure_ = "日志已达到 " + std::to_string(journal::maxFileBytes) + " 字节的上限";
            return;
        }
        auto written = platform::writeAll(
            file_, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
        if (!written) failure_ = written.error().text;
        bytes_ += line.size();
    }

    platform::File file_;
    std::uint64_t bytes_;
    std::optional<std::string> failure_;
};

// Why the batch's folder cannot be worked in now, as one line that ends the run; empty when it
// can. Without `moved`, the folder must also be the very folder the batch walked.
std::string whyNotFolder(const std::string& root, const ReadJournal& read, bool moved) {
    auto kind = platform::fileKind(root, platform::Links::Follow);
    if (!kind) {
        if (platform::isNotFoundError(kind.error()))
            return "批次的目录 " + root + " 不存在，U 盘或网络驱动器是否已连接？这次不做任何改动。";
        return "无法访问批次的目录 " + root + "：" + kind.error().text + "。这次不做任何改动。";
    }
    if (*kind != platform::FileKind::Directory)
        return "批次的目录 " + root + " 现在不是文件夹，U 盘或网络驱动器是否已连接？这次不做任何改动。";
    if (!moved && read.origin && !read.origin->folderId.empty() &&
        journal::folderIdOf(root) != read.origin->folderId)
        return "目录 " + root +
               " 已不是批次处理过的那个文件夹（可能是另一个 U 盘或网络驱动器占用了这个位置），"
               "这次不做任何改动；如果字体已整体移到别处，请用“typorin-undo 序号 新位置”指明。";
    return {};
}

// Whether `answer` says yes: "y" in either case, blanks around it allowed.
bool yes(std::string answer) {
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\t')) answer.pop_back();
    while (!answer.empty() && (answer.front() == ' ' || answer.front() == '\t')) answer.erase(0, 1);
    return answer == "y" || answer == "Y";
}

// A journal in the list: the batch's number, its file, and what was read of it.
struct Listed {
    std::size_t number = 0;
    std::string path;
    std::expected<ReadJournal, std::string> read;
};

// Records `record` at the end of the journal at `path` of `bytes` bytes; whether it is there.
bool appendTo(const std::string& path, std::uint64_t bytes, const journal::Record& record) {
    const std::string line = journal::encode(record);
    if (bytes + line.size() > journal::maxFileBytes) return false;
    auto file = platform::openForAppending(path);
    if (!file) return false;
    const bool written =
        platform::writeAll(*file, std::span(reinterpret_cast<const std::uint8_t*>(line.data()),
                                            line.size()))
            .has_value();
    return platform::closeChecked(*file).has_value() && written;
}

// The journals in `folder`, newest first, each with its batch's number. A batch listed for the
// first time (new since, or of an earlier version) gets the next number, in the order the batches
// started, and keeps it: it is recorded in its journal. Where that cannot be done (a journal not
// ending in a line feed, as while a record is being written), the newer ones are numbered this
// time only too, so that they all get the same numbers again next time.
std::expected<std::vector<Listed>, std::string> numbered(const std::string& folder) {
    auto journals = journalsNewestFirst(folder);
    if (!journals) return std::unexpected(journals.error());
    std::vector<Listed> listed;
    listed.reserve(journals->size());
    std::size_t highest = 0;
    for (const std::string& path : *journals) {
        auto read = readJournalFile(path);
        if (read && read->number) highest = std::max(highest, *read->number);
        listed.push_back({0, path, std::move(read)});
    }
    bool recording = true;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (it->read && it->read->number) {
            it->number = *it->read->number;
            continue;
        }
        it->number = ++highest;
        if (!it->read) continue;  // unreadable: nothing can be recorded in it, nor undone
        recording = recording && it->read->endsWithLineFeed &&
                    appendTo(it->path, it->read->bytes, journal::Number{it->number});
        if (recording) it->read->bytes += journal::encode(journal::Number{it->number}).size();
    }
    return listed;
}

}  // namespace

int listBatches(const std::string& folder, const Console& console) {
    auto journals = numbered(folder);
    if (!journals) {
        console.err("无法读取日志目录：" + journals.error() + "\n");
        return kUnusable;
    }
    if (journals->empty()) {
        console.out("日志中还没有批次（" + folder + "）。\n");
        return kDone;
    }
    for (const Listed& journal : *journals) {
        const std::string number = std::to_string(journal.number);
        if (journal.read)
            console.out(number + "  " + summary(*journal.read, stillRunning(journal.path)) + "\n");
        else
            console.out(number + "  " + std::string(platform::lastElement(journal.path)) +
                        "：无法读取，" + journal.read.error() + "\n");
    }
    return kDone;
}

int undoBatchNumber(const std::string& folder, std::size_t number, const Console& console,
                    const std::optional<std::string>& moved, const ReadLine& confirm) {
    auto journals = numbered(folder);
    if (!journals) {
        console.err("无法读取日志目录：" + journals.error() + "\n");
        return kUnusable;
    }
    const auto chosen = std::find_if(journals->begin(), journals->end(),
                                     [&](const Listed& j) { return j.number == number; });
    if (chosen == journals->end()) {
        console.err("没有第 " + std::to_string(number) + " 个批次：日志中共有 " +
                    std::to_string(journals->size()) + " 个批次。\n");
        return kUnusable;
    }
    const std::string path = chosen->path;
    // Held until this run ends, so that no batch still writing the journal and no other undo
    // of it acts on the same files meanwhile; read only once they are held.
    auto lock = platform::openForLocking(path);
    if (lock) {
        if (auto taken = platform::tryLock(*lock, platform::LockSlot::Batch); taken && !*taken) {
            console.err("这个批次还在进行中，等它结束后再撤销。这次不做任何改动。\n");
            return kUnusable;
        }
        if (auto taken = platform::tryLock(*lock, platform::LockSlot::Undo); taken && !*taken) {
            console.err("另一个 typorin-undo 正在撤销这个批次，等它结束后再运行一次。"
                        "这次不做任何改动。\n");
            return kUnusable;
        }
    }
    auto read = readJournalFile(path);
    if (!read) {
        console.err("无法读取日志 " + path + "：" + read.error() + "\n");
        return kUnusable;
    }
    console.out("批次 " + std::to_string(number) + "：" + summary(*read) + "\n");
    if (read->lastRun && progressOf(*read).state == UndoState::Whole) {
        console.out("这个批次已于 " + read->lastRun->time + " 撤销过，这次不做任何改动。\n");
        return kDone;
    }
    std::string root = read->folder;
    if (moved) {
        auto absolute = platform::absolutePath(*moved);
        if (!absolute) {
            console.err("无法确定目录 " + *moved + " 的完整路径：" + absolute.error().text + "\n");
            return kUnusable;
        }
        root = platform::cleanPath(*absolute);
    }
    if (std::string why = whyNotFolder(root, *read, moved.has_value()); !why.empty()) {
        console.err(why + "\n");
        return kUnusable;
    }
    ReadJournal target = moved ? movedTo(*read, root) : *read;
    // Another folder is trusted only when the batch's files are in it: anything else (a copy
    // made before the batch, the folder above, an empty one) would have every step found
    // "already put back" and marked so, and the batch could no longer be undone where it ran.
    if (moved && !holdsBatch(target)) {
        console.err("目录 " + root +
                    " 里找不到这个批次改过名的字体（按新名字和内容都对不上），不是批次处理过的文件夹，"
                    "这次不做任何改动。\n");
        return kUnusable;
    }
    if (confirm) {
        console.out("撤销这个批次吗？(y/n)");
        const std::optional<std::string> answer = confirm();
        if (!answer || !yes(*answer)) {
            console.out("没有撤销，这次不做任何改动。\n");
            return kDone;
        }
    }
    if (moved) console.out("按新位置 " + root + " 撤销这个批次。\n");
    if (read->undoneAt && !read->lastRun)
        console.out("这个批次曾于 " + *read->undoneAt +
                    " 撤销过；这次按磁盘上的现状再查一遍，已恢复的不会重做。\n");
    // Every step settled is recorded as it is, so that a later run takes up what is left.
    auto file = platform::openForAppending(path);
    if (!file) {
        console.err("无法写入日志 " + path + "：" + file.error().text + "，这次不做任何改动。\n");
        return kUnusable;
    }
    JournalAppender appender(std::move(*file), read->bytes);
    // A journal cut in the middle of a record (a full disk, a killed batch) has no line end: the
    // cut record is ended as cut, so that undo's own records start on a line of their own.
    if (!read->endsWithLineFeed) appender.endCutLine();
    reportBadRecords(path, *read, console);
    std::set<std::size_t> doneNow;
    const UndoIo io{console.out,
                    [&](std::size_t line) {
                        doneNow.insert(line);
                        appender.append(journal::StepDone{line});
                    },
                    journal::keptFolderOf(path), temporaryPrefixOf(path), {}};
    const Outcome outcome = undoBatch(target, io);
    target.doneLines.insert(doneNow.begin(), doneNow.end());
    // Steps another undo of this batch settled meanwhile are settled too.
    if (auto again = readJournalFile(path))
        target.doneLines.insert(again->doneLines.begin(), again->doneLines.end());
    target.lastRun = journal::UndoRun{};
    const std::size_t left = progressOf(target).left;
    appender.append(journal::UndoRun{journal::formatTimeStamp(platform::localNow()), left});
    console.out("完成：恢复 " + std::to_string(outcome.restored) + " 个字体的原名，删除 " +
                std::to_string(outcome.removed) + " 个预览图，" +
                std::to_string(outcome.leftAlone + outcome.kept) + " 项保持原样。\n");
    if (left > 0)
        console.out("还有 " + std::to_string(left) +
                    " 项未撤销；处理好上面所说的情况后，再次运行 typorin-undo " +
                    std::to_string(number) + " 即可接着撤销，已撤销的不会重做。\n");
    bool whole = left == 0 && outcome.lost == 0 && read->badRecords.empty();
    if (auto failed = appender.close()) {
        console.err("无法在日志中记下撤销的进度：" + *failed + "\n");
        whole = false;
    }
    return whole ? kDone : kLeftAlone;
}

std::optional<std::size_t> batchNumber(std::string_view text) {
    std::size_t number = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || status != std::errc{} || end != text.data() + text.size() || number == 0)
        return std::nullopt;
    return number;
}

int askAndUndo(const std::string& folder, const Console& console, const ReadLine& readLine) {
    int status = listBatches(folder, console);
    const auto waitForEnter = [&] {
        console.out("按回车键关闭窗口。\n");
        (void)readLine();
    };
    auto journals = journalsNewestFirst(folder);
    if (status != kDone || !journals || journals->empty()) {
        waitForEnter();
        return status;
    }
    for (;;) {
        console.out("请输入要撤销的批次序号，直接按回车键退出：");
        std::optional<std::string> line = readLine();
        if (!line) return kDone;  // nobody left to answer
        while (!line->empty() && (line->back() == ' ' || line->back() == '\t'))
            line->pop_back();
        while (!line->empty() && (line->front() == ' ' || line->front() == '\t'))
            line->erase(0, 1);
        if (line->empty()) return kDone;
        if (auto number = batchNumber(*line)) {
            status = undoBatchNumber(folder, *number, console, std::nullopt, readLine);
            waitForEnter();
            return status;
        }
        console.out("“" + *line + "”不是批次的序号（从 1 起的整数）。\n");
    }
}

}  // namespace undo
