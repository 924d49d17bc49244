#include "undo/commands.h"

#include <set>
#include <span>
#include <variant>
#include <vector>

#include "batch/journal.h"
#include "batch/log.h"
#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/path.h"
#include "undo/journal_files.h"
#include "undo/undo_batch.h"

namespace undo {

namespace {

std::string summary(const ReadJournal& read) {
    std::size_t renames = 0;
    std::set<std::string_view> previews;
    for (const Step& step : read.steps) {
        if (std::holds_alternative<journal::Rename>(step.record)) ++renames;
        if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record))
            previews.insert(opened->path);
    }
    std::string text = read.start.time + "  " + read.start.folder + "  改名 " +
                       std::to_string(renames) + " 个字体，预览图 " +
                       std::to_string(previews.size()) + " 个，";
    text += read.undoneAt ? "已撤销" : "未撤销";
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

std::string markUndone(const std::string& path) {
    auto file = platform::openForAppending(path);
    if (!file) return file.error().text;
    const std::string line =
        journal::encode(journal::Undone{batch::formatTimeStamp(platform::localNow())});
    auto written = platform::writeAll(
        *file, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    if (!written) return written.error().text;
    if (auto closed = platform::closeChecked(*file); !closed) return closed.error().text;
    return {};
}

}  // namespace

int listBatches(const std::string& folder, const Console& console) {
    auto journals = journalsNewestFirst(folder);
    if (!journals) {
        console.err("无法读取日志目录：" + journals.error() + "\n");
        return kUnusable;
    }
    if (journals->empty()) {
        console.out("日志中还没有批次（" + folder + "）。\n");
        return kDone;
    }
    std::size_t number = 0;
    for (const std::string& path : *journals) {
        ++number;
        auto read = readJournalFile(path);
        if (read)
            console.out(std::to_string(number) + "  " + summary(*read) + "\n");
        else
            console.out(std::to_string(number) + "  " + std::string(platform::lastElement(path)) +
                        "：无法读取，" + read.error() + "\n");
    }
    return kDone;
}

int undoBatchNumber(const std::string& folder, std::size_t number, const Console& console) {
    auto journals = journalsNewestFirst(folder);
    if (!journals) {
        console.err("无法读取日志目录：" + journals.error() + "\n");
        return kUnusable;
    }
    if (number == 0 || number > journals->size()) {
        console.err("没有第 " + std::to_string(number) + " 个批次：日志中共有 " +
                    std::to_string(journals->size()) + " 个批次。\n");
        return kUnusable;
    }
    const std::string& path = (*journals)[number - 1];
    auto read = readJournalFile(path);
    if (!read) {
        console.err("无法读取日志 " + path + "：" + read.error() + "\n");
        return kUnusable;
    }
    console.out("批次 " + std::to_string(number) + "：" + summary(*read) + "\n");
    if (read->undoneAt) {
        console.out("这个批次已于 " + *read->undoneAt + " 撤销过，这次不做任何改动。\n");
        return kDone;
    }
    reportBadRecords(path, *read, console);
    const Outcome outcome = undoBatch(*read, console.out);
    console.out("完成：恢复 " + std::to_string(outcome.restored) + " 个字体的原名，删除 " +
                std::to_string(outcome.removed) + " 个预览图，" +
                std::to_string(outcome.leftAlone) + " 项保持原样。\n");
    bool whole = outcome.leftAlone == 0 && read->badRecords.empty();
    if (std::string failed = markUndone(path); !failed.empty()) {
        console.err("无法把这个批次标记为已撤销：" + failed + "\n");
        whole = false;
    }
    return whole ? kDone : kLeftAlone;
}

}  // namespace undo
