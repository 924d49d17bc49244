#include <charconv>
#include <string>
#include <vector>

#include "batch/journal.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "undo/commands.h"

namespace {

constexpr std::string_view kUsage =
    "用法：typorin-undo [N]\n"
    "撤销 Typorin 处理一个目录时做的改动：把改过名的字体改回原名，删除生成的预览图。\n"
    "  typorin-undo      列出日志中的批次，最新的为 1\n"
    "  typorin-undo N    撤销第 N 个批次\n"
    "  typorin-undo -h   显示本说明\n";

int usageError(std::string_view why) {
    platform::writeStderr(std::string(why) + "\n" + std::string(kUsage));
    return undo::kUnusable;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    if (args.size() > 2) return usageError("参数太多。");
    if (args.size() == 2 && (args[1] == "-h" || args[1] == "--help" || args[1] == "-help")) {
        platform::writeStdout(kUsage);
        return undo::kDone;
    }
    std::size_t number = 0;
    if (args.size() == 2) {
        const std::string& text = args[1];
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || status != std::errc{} || end != text.data() + text.size() ||
            number == 0)
            return usageError("“" + text + "”不是批次的序号（从 1 起的整数）。");
    }

    const undo::Console console{platform::writeStdout, platform::writeStderr};
    auto folder = journal::journalFolder();
    if (!folder) {
        platform::writeStderr("找不到日志目录：" + folder.error().text + "\n");
        return undo::kUnusable;
    }
    return number == 0 ? undo::listBatches(*folder, console)
                       : undo::undoBatchNumber(*folder, number, console);
}
