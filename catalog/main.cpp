/*
 * The command line of the catalogue program. Folders given as arguments are catalogued one after
 * the other; without any, a program that has a console window of its own asks for folders in a
 * loop, and one started from an existing console reports a usage error. Each folder goes through
 * catalogue, which runs the work, prints the summary and, in an own window, opens the finished
 * page.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/processors.h"
#include "platform/stdin_line.h"

namespace {

constexpr std::string_view kUsage =
    "用法：typorin-catalog 文件夹 [--out 输出目录]\n"
    "为文件夹里（包括各级子文件夹）的全部字体文件（.ttf .otf .ttc .otc .woff .woff2）编一份目录：\n"
    "网页 index.html、表格 fonts.csv 和每个字体的样张图，默认放在该文件夹下的“字体目录”里。\n"
    "字体文件本身不会被改动。\n"
    "  typorin-catalog -h   显示本说明\n";

constexpr int kDone = 0, kFailed = 1, kUsageError = 2;

// Returns the exit code so that main can report and leave in one statement.
int usageError(std::string_view why) {
    platform::writeStderr(std::string(why) + "\n" + std::string(kUsage));
    return kUsageError;
}

// Blanks go first, because the quotes are recognised only as the first and last characters. Blanks
// inside the quotes are kept, and a single quote character alone is left as it is.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    // A path copied from Explorer ("Copy as path") comes in double quotes.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// Opens the page in the default browser through the launcher that opens Typorin's web page:
// on Windows cmd's "start", the path written so that cmd takes it as it is; elsewhere xdg-open.
void openPage(const std::string& page) {
    // The first element is the program and the rest are its arguments. A launcher that fails is
    // reported but does not make the catalogue count as failed, since its files are already
    // written.
    std::vector<std::string> command = platform::openUrlCommand(page);
    platform::ProcessResult result = platform::runCollectingOutput(
        command.front(), std::span<const std::string>(command).subspan(1));
    if (result.failure) platform::writeStdout(result.failure->text + "\n");
}

// Catalogues one folder; true when the catalogue was written.
bool catalogue(const std::string& folder, const std::string& out, bool ownWindow) {
    platform::writeStdout("正在为 " + folder + " 编目录……\n");
    const unsigned processors = platform::usableProcessors();
    auto outcome = catalog::runCatalogue({folder, out, processors, platform::writeStdout});
    if (!outcome) {
        platform::writeStderr(outcome.error() + "\n");
        return false;
    }
    // The counts are of files, except for the faces: with 10 files, 1 broken and 3 reread, the
    // summary speaks of 9 font files and of 7 taken over unchanged.
    std::string summary = "完成：共 " + std::to_string(outcome->faces) + " 个字体，来自 " +
                          std::to_string(outcome->files - outcome->broken) + " 个字体文件";
    if (outcome->reread < outcome->files)
        summary += "（其中 " + std::to_string(outcome->files - outcome->reread) +
                   " 个文件没有改动，沿用了上次的结果）";
    platform::writeStdout(summary + "。\n");
    if (outcome->broken > 0)
        platform::writeStdout("另有 " + std::to_string(outcome->broken) +
                              " 个文件无法读取，原因见目录网页的“无法读取”和 fonts.csv 的 error 列。\n");
    platform::writeStdout("目录网页：" + outcome->page + "\n");
    if (ownWindow) openPage(outcome->page);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    std::vector<std::string> folders;
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-h" || args[i] == "--help" || args[i] == "-help") {
            platform::writeStdout(kUsage);
            return kDone;
        }
        if (args[i] == "--out") {
            // An empty directory is refused because an empty `out` stands for "not given" further
            // down. When the option is repeated, the last one holds.
            if (i + 1 == args.size() || args[i + 1].empty())
                return usageError("--out 后面要写输出目录。");
            out = args[++i];
            continue;
        }
        // A folder whose name begins with a hyphen is taken for an option; it can be given as
        // ./-name.
        if (args[i].starts_with("-")) return usageError("不认识的选项“" + args[i] + "”。");
        folders.push_back(args[i]);
    }
    if (folders.size() > 1 && !out.empty())
        return usageError("给了几个文件夹时不能用 --out：每个文件夹的目录放在它自己的“字体目录”里。");

    const bool ownWindow = platform::consoleOfItsOwn();
    const auto waitForEnter = [&] {
        if (!ownWindow) return;
        platform::writeStdout("按回车键关闭窗口。\n");
        (void)platform::readStdinLine();
    };
    if (!folders.empty()) {
        // Typed in a console, or folders dropped on the program.
        bool all = true;
        // catalogue stands before `all` in the condition so that the remaining folders are still
        // done after one has failed.
        for (const std::string& folder : folders)
            all = catalogue(folder, out, ownWindow) && all;
        waitForEnter();
        return all ? kDone : kFailed;
    }
    if (!ownWindow) return usageError("请给出要编目录的字体文件夹。");
    // Double-clicked: asks for folders until Enter alone.
    for (;;) {
        platform::writeStdout("请输入要编目录的字体文件夹（可以把文件夹拖进本窗口），直接按回车键退出：");
        std::optional<std::string> line = platform::readStdinLine();
        // No line at all, as at the end of the input, leaves the loop just as an empty answer
        // does.
        if (!line) return kDone;
        const std::string folder = trimmed(*line);
        if (folder.empty()) return kDone;
        // The result is not needed: catalogue has printed any error, and the next question gives
        // another try.
        catalogue(folder, out, ownWindow);
    }
}
