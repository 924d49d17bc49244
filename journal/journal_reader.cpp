/*
 * Parses the bytes of a journal into a ReadJournal and works out from it how far the batch is
 * undone. The lines are taken in order: a wrong header refuses the whole journal, while a later
 * record that fails its checks is noted as bad and passed over. The start record's folder sets the
 * path rules that renames, previews and font records are held to. Accepted steps keep their line
 * numbers, and progressOf sets these against the lines that done records name to count what is
 * left.
 */
#include "journal/journal_reader.h"

#include <type_traits>
#include <unordered_set>
#include <variant>

#include "platform/file_identity.h"

namespace undo {

namespace {

char separatorOf(platform::PathStyle style) {
    return style == platform::PathStyle::Windows ? '\\' : '/';
}

// On Windows "C:\x" and "\\server" count as absolute, while "C:x", "C:/x" and "\x" do not.
bool isAbsolute(std::string_view path, platform::PathStyle style) {
    if (style == platform::PathStyle::Posix) return !path.empty() && path[0] == '/';
    const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
    return drive || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// Folds A to Z in `text` alone, so `ending` has to be given in lower case: "A.TTF" matches ".ttf",
// but nothing with a capital letter would match ".TTF".
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// Each check returns the reason for the user, or an empty string when the path passes. The paths
// are judged as text against the folder given at construction.
class PathRules {
  public:
    PathRules(std::string folder, platform::PathStyle style)
        : folder_(std::move(folder)), style_(style) {}

    // Why `path` may not be acted on; empty when it may: an absolute path in clean form below
    // the batch's folder.
    std::string whyNot(std::string_view path) const {
        // A path that cleaning would alter is refused, not corrected, because the prefix test
        // below compares plain text.
        if (!isAbsolute(path, style_) || platform::cleanPath(path, style_) != path)
            return "路径“" + journal::escapeField(path) + "”不是完整的规范路径";
        const char sep = separatorOf(style_);
        // The separator test keeps out siblings that share the prefix: for the folder "/a/b",
        // "/a/bc/x.ttf" has 'c' at index 4 and is refused, "/a/b/x.ttf" passes. A root such as "/"
        // already ends in the separator, so there the prefix is enough. The size test comes first:
        // it refuses the folder itself and keeps the index in range.
        const bool below = path.size() > folder_.size() && path.starts_with(folder_) &&
                           (folder_.back() == sep || path[folder_.size()] == sep);
        if (!below) return "路径“" + journal::escapeField(path) + "”不在批次的目录之内";
        return {};
    }

    std::string whyNotRename(const journal::Rename& rename) const {
        if (std::string why = whyNot(rename.from); !why.empty()) return why;
        if (std::string why = whyNot(rename.to); !why.empty()) return why;
        if (platform::folderOf(rename.from, style_) != platform::folderOf(rename.to, style_))
            return "改名前后不在同一个文件夹";
        if (!endsWithIgnoringCase(rename.from, ".ttf") || !endsWithIgnoringCase(rename.to, ".ttf"))
            return "改名前后的文件名不都以 .ttf 结尾";
        // Compared byte for byte, so a rename that changes only letter case, "a.ttf" to "A.ttf",
        // is accepted.
        if (rename.from == rename.to) return "改名前后的路径相同";
        return {};
    }

    std::string whyNotPreview(std::string_view path) const {
        if (std::string why = whyNot(path); !why.empty()) return why;
        if (!endsWithIgnoringCase(path, ".ttf.jpg")) return "预览图的文件名不以 .ttf.jpg 结尾";
        return {};
    }

  private:
    std::string folder_;
    platform::PathStyle style_;
};

}  // namespace

std::expected<ReadJournal, std::string> readJournal(std::string_view bytes,
                                                    platform::PathStyle style) {
    if (bytes.size() > journal::maxFileBytes)
        return std::unexpected("日志大于 " + std::to_string(journal::maxFileBytes) +
                               " 字节，不予读取");
    ReadJournal read;
    // Past maxReportedBadRecords only the count goes on, so a badly damaged journal cannot fill
    // memory with reasons.
    auto bad = [&read](std::size_t line, std::string reason) {
        if (read.badRecords.size() < maxReportedBadRecords)
            read.badRecords.push_back({line, std::move(reason)});
        else
            ++read.unreportedBadRecords;
    };

    std::optional<PathRules> rules;
    // Holds only paths that passed whyNotPreview.
    std::unordered_set<std::string> openedPreviews;  // a `written` record follows one of these
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        ++lineNumber;
        const std::size_t feed = bytes.find('\n', at);
        const bool whole = feed != std::string_view::npos;
        // Without a line feed the rest of the bytes is the line, and `at` moves to the end, which
        // stops the loop. A '\r' before the feed stays part of the line, so a header saved with
        // CRLF is refused.
        const std::string_view line = bytes.substr(at, whole ? feed - at : std::string_view::npos);
        at = whole ? feed + 1 : bytes.size();

        if (lineNumber == 1) {
            if (!whole || line != journal::header)
                return std::unexpected("第 1 行不是“" + std::string(journal::header) + "”");
            continue;
        }
        // cutLineEnd is compared without its line feed, since `line` has lost its own. This comes
        // before decode, so that a cut record is reported as cut and not by whatever reason decode
        // finds.
        if (!whole || line.ends_with(journal::cutLineEnd.substr(0, journal::cutLineEnd.size() - 1))) {
            // A record is one write with its line feed: a line without one was cut, and so was
            // one that undo ended as cut.
            bad(lineNumber, "记录不完整（缺少行尾），可能是写入时被中断");
            continue;
        }
        auto record = journal::decode(line);
        if (!record) {
            if (lineNumber == 2)
                return std::unexpected("第 2 行不是有效的 start 记录：" + record.error());
            bad(lineNumber, record.error());
            continue;
        }
        if (lineNumber == 2) {
            const auto* start = std::get_if<journal::Start>(&*record);
            if (start == nullptr) return std::unexpected("第 2 行不是 start 记录");
            if (!isAbsolute(start->folder, style))
                return std::unexpected("批次的目录“" + journal::escapeField(start->folder) +
                                       "”不是完整路径");
            read.start = *start;
            // The rules get the cleaned folder because whyNot accepts only clean paths; read.start
            // keeps the folder as it was recorded.
            read.folder = platform::cleanPath(start->folder, style);
            rules.emplace(read.folder, style);
            continue;
        }
        // `record` is not const, so `r` can be moved into the steps. The last branch takes the one
        // type not named above it, UndoRun; a type added to Record needs a branch of its own
        // before that.
        std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, journal::Start>) {
                    bad(lineNumber, "多余的 start 记录");
                } else if constexpr (std::is_same_v<T, journal::Rename>) {
                    if (std::string why = rules->whyNotRename(r); !why.empty())
                        bad(lineNumber, std::move(why));
                    else
                        read.steps.push_back({lineNumber, std::move(r)});
                } else if constexpr (std::is_same_v<T, journal::PreviewOpened>) {
                    if (std::string why = rules->whyNotPreview(r.path); !why.empty()) {
                        bad(lineNumber, std::move(why));
                    } else {
                        // The path is copied before `r` is moved from on the next line.
                        openedPreviews.insert(r.path);
                        read.steps.push_back({lineNumber, std::move(r)});
                    }
                } else if constexpr (std::is_same_v<T, journal::PreviewWritten>) {
                    // No path rules are run here: an exact match with an accepted preview record
                    // vouches for the path. A written record whose preview record was refused is
                    // therefore refused too.
                    if (!openedPreviews.contains(r.path))
                        bad(lineNumber,
                            "预览图“" + journal::escapeField(r.path) + "”之前没有 preview 记录");
                    else
                        read.steps.push_back({lineNumber, std::move(r)});
                } else if constexpr (std::is_same_v<T, journal::End>) {
                    read.ended = true;
                } else if constexpr (std::is_same_v<T, journal::Undone>) {
                    if (!read.undoneAt) read.undoneAt = r.time;
                } else if constexpr (std::is_same_v<T, journal::Origin>) {
                    if (read.origin || lineNumber != 3)
                        bad(lineNumber, "origin 记录不在 start 记录之后");
                    else
                        read.origin = r;
                } else if constexpr (std::is_same_v<T, journal::FontContent>) {
                    if (std::string why = rules->whyNot(r.path); !why.empty())
                        bad(lineNumber, std::move(why));
                    else
                        read.steps.push_back({lineNumber, std::move(r)});
                } else if constexpr (std::is_same_v<T, journal::StepDone>) {
                    if (r.line < 3 || r.line >= lineNumber)
                        bad(lineNumber, "done 记录指向的第 " + std::to_string(r.line) +
                                            " 行不是之前的记录");
                    else
                        read.doneLines.insert(r.line);
                } else if constexpr (std::is_same_v<T, journal::Number>) {
                    // The first number stays and later ones are ignored, whereas for undo runs the
                    // last one wins.
                    if (!read.number) read.number = r.number;
                } else {
                    read.lastRun = r;
                }
            },
            *record);
    }
    // Reached with empty input or a lone header. It also ensures that bytes.back() below has a
    // byte to read.
    if (lineNumber < 2) return std::unexpected("日志没有 start 记录");
    read.endsWithLineFeed = bytes.back() == '\n';
    read.bytes = bytes.size();
    return read;
}

std::vector<std::size_t> stepLines(const ReadJournal& read) {
    std::vector<std::size_t> lines;
    std::unordered_set<std::string> previews;
    for (const Step& step : read.steps) {
        if (std::holds_alternative<journal::Rename>(step.record)) lines.push_back(step.line);
        if (const auto* opened = std::get_if<journal::PreviewOpened>(&step.record);
            opened && previews.insert(platform::nameKey(opened->path)).second)
            lines.push_back(step.line);
    }
    return lines;
}

Progress progressOf(const ReadJournal& read) {
    Progress progress;
    for (std::size_t line : stepLines(read))
        if (!read.doneLines.contains(line)) ++progress.left;
    if (read.lastRun)
        progress.state = progress.left == 0 ? UndoState::Whole : UndoState::Partly;
    else if (!read.doneLines.empty() && !read.undoneAt)
        // A run stopped on the way (killed, or its window closed) recorded each step it settled.
        progress.state = progress.left == 0 ? UndoState::Whole : UndoState::Partly;
    else
        // An earlier version marked a batch undone after its one run, whole or not.
        progress.state = read.undoneAt ? UndoState::Whole : UndoState::NotUndone;
    return progress;
}

}  // namespace undo
