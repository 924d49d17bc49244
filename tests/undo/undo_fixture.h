#pragma once

// A batch played by the test itself, file by file, with the journal Typorin keeps of it, and
// typorin-undo run over that journal.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_format.h"
#include "platform/file_stamp.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace undotest {

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline journal::FileMark markOf(const std::string& path) {
    auto stamp = platform::fileStamp(path);
    return stamp ? journal::markOf(*stamp) : journal::FileMark{};
}

struct PlayedBatch {
    testsupport::TempDir work;
    std::string fonts = work / "fonts";
    std::string journalFolder = work / "state/typorin/journal";
    std::string text = std::string(journal::header) + "\n" +
                       journal::encode(journal::Start{"2026-12-16 09:05:07", fonts, "1.0.0"});

    PlayedBatch() {
        std::filesystem::create_directories(journalFolder);
        std::filesystem::create_directories(fonts);
    }

    void record(const journal::Record& r) { text += journal::encode(r); }

    // A font placed before the batch, below the folder.
    std::string font(const std::string& relative, const std::string& bytes = "font bytes") {
        const std::string path = fonts + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, bytes);
        return path;
    }

    void rename(const std::string& from, const std::string& to) {
        record(journal::Rename{from, to, markOf(from)});
        std::filesystem::rename(from, to);
    }

    void preview(const std::string& path, const std::string& picture = "picture") {
        record(journal::PreviewOpened{path, testsupport::pathExists(path)});
        testsupport::writeFile(path, picture);
        record(journal::PreviewWritten{path, markOf(path)});
    }

    // A font renamed, read for its preview and previewed, as a batch does each.
    void renameWithPreview(const std::string& from, const std::string& to) {
        rename(from, to);
        fontRead(to);
        preview(to + ".jpg");
    }

    // A preview written over the file at `path` that held `before`, both recorded with their
    // content.
    void replacePreview(const std::string& path, const std::string& before,
                        const std::string& after) {
        testsupport::writeFile(path, before);
        record(journal::PreviewOpened{path, true, contentOf(before)});
        testsupport::writeFile(path, after);
        record(journal::PreviewWritten{path, markOf(path), contentOf(after)});
    }

    // The font at `path` read whole by its preview, with the hash this version takes (XXH3) or
    // the one earlier versions took.
    void fontRead(const std::string& path, journal::Hash kind = journal::Hash::xxh3) {
        const std::string bytes = testsupport::readFile(path);
        record(journal::FontContent{
            path, journal::fingerprintOf(
                      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      kind)});
    }

    static journal::Fingerprint contentOf(const std::string& bytes) {
        return journal::fingerprintOf(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

    // The journal as it is now, undo's records included.
    std::string saved(const std::string& name = "20261216-090507-100-1.journal") const {
        return testsupport::readFile(journalFolder + "/" + name);
    }

    void end() { record(journal::End{"2026-12-16 09:05:09"}); }

    void save(const std::string& name = "20261216-090507-100-1.journal") {
        testsupport::writeFile(journalFolder + "/" + name, text);
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = testsupport::programEnvironment("/usr/bin:/bin");
        env.push_back("XDG_STATE_HOME=" + (work / "state"));
        return env;
    }

    testsupport::ProgramRun undo(const std::vector<std::string>& args = {"1"}) const {
        std::vector<std::string> argv{TYPORIN_UNDO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram(argv, "", environment(), work.path);
    }
};

}  // namespace undotest
