#include "app/dialogue.h"

#include <initializer_list>

namespace app {

std::string OLDClipboardText;

namespace {

// Operands joined by one blank, ended by one line feed.
void printLine(DialogueIo& io, std::initializer_list<std::string_view> operands) {
    std::string line;
    bool first = true;
    for (std::string_view operand : operands) {
        if (!first) line += ' ';
        line += operand;
        first = false;
    }
    line += '\n';
    io.write(line);
}

void printEmptyLine(DialogueIo& io) {
    io.write("\n");
}

bool selectsClipboard(const std::string& answer) {
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

// A clipboard text that differs from the last one becomes the path of this turn.
std::string pollClipboard(DialogueIo& io) {
    std::string path;
    std::string text = io.readClipboard().text;  // a failed read is just no new text
    if (!text.empty()) {
        io.write(".");
        if (text != OLDClipboardText) {
            printEmptyLine(io);
            printLine(io, {"-->>剪切板得到新内容"});
            OLDClipboardText = text;
            path = text;
        }
    }
    io.pause();
    return path;
}

void processPath(DialogueIo& io, const std::string& path) {
    if (!io.isDir(path)) {
        printLine(io, {"目录无效或者不存在，请重新输入:", path});
        return;
    }
    // Windows loads these fonts by their file names: renamed, they stop working.
    if (io.isInstalledFontsFolder && io.isInstalledFontsFolder(path)) {
        printLine(io, {kInstalledFontsLine, path});
        return;
    }
    printEmptyLine(io);
    printLine(io, {"字体目录:", path});
    printLine(io, {"开始处理时间", io.timeStamp()});
    io.processDirectory(path);
    printLine(io, {"结束处理时间", io.timeStamp()});
    printEmptyLine(io);
}

}  // namespace

std::vector<std::string> droppedFolders(std::span<const std::string> arguments,
                                        const std::function<bool(const std::string&)>& isDir) {
    for (const std::string& argument : arguments) {
        if (argument.starts_with('-') || !isDir(argument)) return {};
    }
    return {arguments.begin(), arguments.end()};
}

InputMode startUp(DialogueIo& io) {
    printLine(io, {"Typorin V1.0"});
    printEmptyLine(io);
    printLine(io, {"程序运行时间", io.timeStamp()});
    printLine(io, {"欢迎使用Meiro开发的Typorin"});
    printLine(io, {"联系作者: 博客园 Meiro"});
    printLine(io, {"访问我的博客园可以给我留言。"});
    printEmptyLine(io);
    io.openWebPage();
    // Each as if it had been typed at the first prompt, in the order given.
    for (const std::string& folder : io.droppedFolders)
        processPath(io, folder);
    printLine(io, {"请复制或者输入 字体目录路径"});
    printLine(io, {"程序自动改名为中文名称或者英文名称，并生成字体的预览图"});
    printEmptyLine(io);
    printEmptyLine(io);
    printLine(io, {"是否开启检测粘贴板，请输入 yes 或者 y ,否则随便输入其它字符。"});

    std::string ClipboardYes;
    readWord(*io.input, ClipboardYes);  // any error just leaves the answer empty
    return selectsClipboard(ClipboardYes) ? InputMode::Clipboard : InputMode::Typed;
}

std::optional<int> mainLoopTurn(InputMode mode, DialogueIo& io) {
    std::string path1;
    std::optional<int> exitStatus;
    if (mode == InputMode::Clipboard) {
        path1 = pollClipboard(io);
    } else {
        printLine(io, {"请输入 字体目录路径"});
        if (auto error = readWord(*io.input, path1)) {
            printLine(io, {"错误:", error->text});
            // Ended or broken input would answer every later prompt with the same error at
            // once; a script that pipes paths in expects the program to end instead.
            if (error->kind == WordError::EndOfInput) return 0;
            if (error->kind == WordError::InputFailure) exitStatus = 1;
        }
    }
    if (!path1.empty() && path1 != " ") processPath(io, path1);
    return exitStatus;
}

int runDialogue(DialogueIo& io) {
    InputMode mode = startUp(io);
    for (;;) {
        if (std::optional<int> status = mainLoopTurn(mode, io)) return *status;
    }
}

}  // namespace app
