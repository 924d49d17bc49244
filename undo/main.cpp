#include <string>
#include <vector>

#include "journal/journal.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/stdin_line.h"
#include "undo/commands.h"

namespace {

constexpr std::string_view kUsage =
    "用法：typorin-undo [N [目录]]\n"
    "撤销 Typorin 处理一个目录时做的改动：把改过名的字体改回原名，删除生成的预览图。\n"
    "  typorin-undo          列出日志中的批次，最新的在最前；每个批次的序号一直不变\n"
    "  typorin-undo N        撤销序号为 N 的批次；上次没撤销完的，再运行一次接着撤销\n"
    "  typorin-undo N 目录   撤销序号为 N 的批次，它的文件按这个目录去找（U 盘换了盘符、整批字体移动过时）\n"
    "  typorin-undo -h       显示本说明\n";

int usageError(std::string_view why) {
    platform::writeStderr(std::string(why) + "\n" + std::string(kUsage));
    return undo::kUnusable;
}

// The program's work for `args`; its exit status.
int run(const std::vector<std::string>& args) {
    if (args.size() > 3) return usageError("参数太多。");
    if (args.size() == 2 && (args[1] == "-h" || args[1] == "--help" || args[1] == "-help")) {
        platform::writeStdout(kUsage);
        return undo::kDone;
    }
    std::optional<std::size_t> number;
    if (args.size() >= 2) {
        number = undo::batchNumber(args[1]);
        if (!number) return usageError("“" + args[1] + "”不是批次的序号（从 1 起的整数）。");
    }
    std::optional<std::string> moved;
    if (args.size() == 3) {
        if (args[2].empty()) return usageError("目录不能为空。");
        moved = args[2];
    }

    const undo::Console console{platform::writeStdout, platform::writeStderr};
    auto folder = journal::journalFolder();
    if (!folder) {
        platform::writeStderr("找不到日志目录：" + folder.error().text + "\n");
        if (!number && platform::consoleOfItsOwn()) {
            platform::writeStdout("按回车键关闭窗口。\n");
            (void)platform::readStdinLine();
        }
        return undo::kUnusable;
    }
    if (number) return undo::undoBatchNumber(*folder, *number, console, moved);
    // Started by a double-click, the window would close with the list unread.
    if (platform::consoleOfItsOwn())
        return undo::askAndUndo(*folder, console, platform::readStdinLine);
    return undo::listBatches(*folder, console);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    const int status = run(args);
    // Started with arguments in a window of its own (a shortcut, the Run box), the window would
    // close with the result unread; without arguments the dialogue waits by itself.
    if (args.size() >= 2 && platform::consoleOfItsOwn()) {
        platform::writeStdout("按回车键关闭窗口。\n");
        (void)platform::readStdinLine();
    }
    return status;
}
