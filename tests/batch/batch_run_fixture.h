#pragma once

// A whole batch run in a child process, seen from outside: its two streams, how it ended and
// every file of its tree, in a form that runs in different folders compare by.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "batch/options.h"
#include "tests/support/in_child.h"
#include "tests/support/temp_dir.h"

namespace batchrun {

struct BatchRun {
    std::string out;
    std::string err;
    std::string fault;                         // how the child ended, when not cleanly
    std::map<std::string, std::string> files;  // path below the tree -> kind and bytes
};

// The output with the run's own folder as WORK, so that runs in different folders compare.
inline std::string inWork(std::string text, const std::string& work) {
    for (std::size_t at = text.find(work); at != std::string::npos; at = text.find(work, at))
        text.replace(at, work.size(), "WORK");
    return text;
}

inline std::string maskStamps(const std::string& text) {
    static const std::regex stamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
    return std::regex_replace(text, stamp, "<time> ");
}

inline std::map<std::string, std::string> snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root);
        if (entry.is_symlink())
            files[relative] =
                "link to " + fs::read_symlink(entry.path()).string().substr(root.size());
        else if (entry.is_directory())
            files[relative] = "directory";
        else
            files[relative] = testsupport::readFile(entry.path());
    }
    return files;
}

// Runs `batch` over the tree at `work`/fonts in a child process whose standard streams go to
// files and whose working folder is `work`, with the command line "typorin" and `args`, as
// `setUp` (run in the child first) leaves it.
inline BatchRun runInChild(const testsupport::TempDir& work,
                           const std::function<void(const std::string&)>& batch,
                           const std::vector<std::string>& args = {},
                           const std::function<void()>& setUp = {}) {
    const std::string root = work / "fonts";
    const std::string outPath = work / "stdout", errPath = work / "stderr";
    auto [ignored, fault] = testsupport::runInChild([&] {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(work.path.c_str()) != 0)
            _exit(5);
        if (setUp) setUp();
        std::vector<const char*> argv = {"typorin"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        batch::registerOptions();
        batch::keepCommandLine(static_cast<int>(argv.size()), argv.data());
        batch(root);
        return std::string();
    });
    BatchRun run{inWork(testsupport::readFile(outPath), work.path),
                 inWork(maskStamps(testsupport::readFile(errPath)), work.path), fault,
                 snapshot(root)};
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

}  // namespace batchrun
