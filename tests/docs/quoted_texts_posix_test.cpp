// The documents quote what the programs print; these tests keep the quotes true.
//
// How the documents mark what they quote, so that every such quote is checked:
// - A line the program prints (or a part of one) stands between “ and ” on one line, in README.md,
//   README.zh-CN.md and docs/windows-readme.txt (the zip's README.txt) alike; "…" stands for what
//   varies (a path, a number, a time, a reason). Outside code spans and code blocks, every such
//   quote must be one of the programs' texts: found in a line of a real run below, or, for a line
//   no run here can provoke (a full disk, a failed rename), each of its parts in a string literal
//   of the programs' sources. The other quotes are section titles of the same document or
//   Windows' own words, listed in kWindowsWords.
// - A code block shown as a transcript follows a line "<!-- printed: NAME -->" in a Markdown
//   document; it must equal the output of the real run NAME below, apart from the times, the
//   commands ("$ ..." lines) and what was typed.
// To quote a new line: write it between “ and ” and, if no run prints it yet, add it to a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

const std::string kSource = TYPORIN_SOURCE_DIR;
const std::vector<std::string> kDocuments = {"README.md", "README.zh-CN.md",
                                             "docs/windows-readme.txt"};
constexpr std::string_view kOpen = "“", kClose = "”", kVaries = "…";

// Quoted words that are Windows' own (its dialogs and File Explorer's menus), not Typorin's.
const std::set<std::string> kWindowsWords = {
    "Windows 已保护你的电脑", "Windows protected your PC", "更多信息", "More info", "仍要运行",
    "Run anyway", "全部解压缩…", "Extract All…", "在终端中打开", "Open in Terminal",
    "将地址复制为文本", "Copy address as text", "复制为路径", "Copy as path", "隐藏", "系统",
};

// The folders of the programs' own code: what they print comes from there.
const std::vector<std::string> kProgramFolders = {"app",     "batch",    "catalog", "clipboard", "font",
                                                  "image",   "journal",  "platform", "undo"};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool isMarkdown(const std::string& name) {
    return name.ends_with(".md");
}

// ---- The documents -------------------------------------------------------------------------

struct Quote {
    std::string text;
    std::size_t line = 0;
};

struct PrintedBlock {
    std::string name;
    std::vector<std::string> lines;
    std::size_t line = 0;
};

struct Document {
    std::set<std::string> titles;
    std::vector<Quote> quotes;
    std::vector<PrintedBlock> printed;
    std::vector<std::string> faults;  // quotes that could not be read
};

// Code spans hold commands and file names, not quotes.
std::string withoutCodeSpans(const std::string& line) {
    std::string out;
    bool inSpan = false;
    for (char c : line) {
        if (c == '`')
            inSpan = !inSpan;
        else if (!inSpan)
            out += c;
    }
    return out;
}

Document readDocument(const std::string& name) {
    Document doc;
    const std::vector<std::string> lines = linesOf(readWhole(kSource + "/" + name));
    const bool markdown = isMarkdown(name);
    static const std::regex printedMark(R"(^<!-- printed: (\S+) -->$)");
    bool inBlock = false;
    PrintedBlock* block = nullptr;
    std::string pendingName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t number = i + 1;
        if (markdown && line.starts_with("```")) {
            if (!inBlock && !pendingName.empty()) {
                doc.printed.push_back({pendingName, {}, number});
                block = &doc.printed.back();
            } else {
                block = nullptr;
            }
            pendingName.clear();
            inBlock = !inBlock;
            continue;
        }
        if (inBlock) {
            if (block) block->lines.push_back(line);
            continue;
        }
        std::smatch mark;
        if (markdown && std::regex_match(line, mark, printedMark)) {
            pendingName = mark[1];
            continue;
        }
        if (!pendingName.empty() && !line.empty()) {
            doc.faults.push_back("line " + std::to_string(number) +
                                 ": a printed: mark not followed by a code block");
            pendingName.clear();
        }
        if (markdown) {
            static const std::regex heading(R"(^#+ (.*)$)");
            std::smatch title;
            if (std::regex_match(line, title, heading)) doc.titles.insert(title[1]);
        } else if (i + 1 < lines.size() && !line.empty() && !lines[i + 1].empty() &&
                   lines[i + 1].find_first_not_of("-=") == std::string::npos) {
            doc.titles.insert(line);
        }
        const std::string text = markdown ? withoutCodeSpans(line) : line;
        for (std::size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at)) {
            const std::size_t start = at + kOpen.size();
            const std::size_t end = text.find(kClose, start);
            const std::size_t nested = text.find(kOpen, start);
            if (end == std::string::npos || nested < end) {
                doc.faults.push_back("line " + std::to_string(number) +
                                     ": a quote that does not close on its line: " + line);
                break;
            }
            doc.quotes.push_back({text.substr(start, end - start), number});
            at = end + kClose.size();
        }
    }
    return doc;
}

// ---- The programs' texts -------------------------------------------------------------------

// The string literals of a C++ source, escapes decoded; adjacent literals are separate entries,
// which a text split at its line feeds matches as well.
void collectLiterals(const std::string& code, std::vector<std::string>& literals) {
    std::size_t i = 0;
    while (i < code.size()) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) return;
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) return;
            i += 2;
        } else if (code[i] == '\'' && i > 0 && i + 1 < code.size() &&
                   std::isxdigit(static_cast<unsigned char>(code[i - 1])) &&
                   std::isxdigit(static_cast<unsigned char>(code[i + 1]))) {
            ++i;  // a digit separator: 1'000
        } else if (code[i] == '\'') {
            // A character literal.
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\') ++i;
            ++i;
        } else if (code[i] == 'R' && i + 1 < code.size() && code[i + 1] == '"' &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])) ||
                    code[i - 1] == 'L' || code[i - 1] == '8')) {
            const std::size_t paren = code.find('(', i + 2);
            const std::string close = ")" + code.substr(i + 2, paren - i - 2) + "\"";
            const std::size_t end = code.find(close, paren);
            literals.push_back(code.substr(paren + 1, end - paren - 1));
            i = end + close.size();
        } else if (code[i] == '"') {
            std::string literal;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] != '\\') {
                    literal += code[i];
                    continue;
                }
                const char escaped = code[++i];
                literal += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r'
                                                                                           : escaped;
            }
            ++i;
            for (const std::string& line : linesOf(literal)) literals.push_back(line);
            literals.push_back(literal);
        } else {
            ++i;
        }
    }
}

const std::vector<std::string>& programLiterals() {
    static const std::vector<std::string> literals = [] {
        std::vector<std::string> all;
        for (const std::string& folder : kProgramFolders) {
            for (const auto& entry : fs::recursive_directory_iterator(kSource + "/" + folder)) {
                const std::string path = entry.path().string();
                if (path.ends_with(".cpp") || path.ends_with(".h"))
                    collectLiterals(readWhole(path), all);
            }
        }
        return all;
    }();
    return literals;
}

// ---- Real runs -----------------------------------------------------------------------------

struct Run {
    std::string out, err;
};

// A world for the programs: a browser launcher that opens nothing, a journal folder of its
// own, and the fonts that the transcripts show.
struct World {
    TempDir work;
    std::vector<std::string> env;

    World() {
        fs::create_directories(work / "bin");
        fs::create_directories(work / "me");
        testsupport::writeFile(work / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(work / "bin/xdg-open", fs::perms::owner_all);
        env = testsupport::programEnvironment(work / "bin");
        env.push_back("XDG_STATE_HOME=" + (work / "state"));
    }

    // The programs' output with the world's folder written as the documents' /home/me.
    std::string shown(const std::string& text) const {
        std::string out = text;
        const std::string from = work / "me";
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at)) {
            out.replace(at, from.size(), "/home/me");
            at += 8;
        }
        return out;
    }

    Run run(const std::vector<std::string>& argv, const std::string& input,
            const std::string& cwd) const {
        auto ran = testsupport::runProgram(argv, input, env, cwd);
        return {shown(ran.out), shown(ran.err)};
    }
};

void copyFont(const std::string& from, const std::string& to) {
    fs::copy_file(from, to);
}

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The transcripts the documents show, each with what was typed into it.
struct Transcript {
    std::string out;
    std::vector<std::string> typed;
};

Transcript makeSessionRun() {
    World world;
    const std::string fonts = world.work / "me/fonts-copy";
    fs::create_directories(fonts);
    copyFont("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", fonts + "/font01.ttf");
    copyFont(kDejaVu + "DejaVuSans.ttf", fonts + "/font02.ttf");
    fs::copy_file(kSource + "/badge.png", world.work / "badge.png");
    const Run run = world.run({TYPORIN_BINARY}, "n\n" + fonts + "\n", world.work.path);
    return {run.out, {"n", "/home/me/fonts-copy"}};
}

Transcript makeUndoRun() {
    World world;
    fs::copy_file(kSource + "/badge.png", world.work / "badge.png");
    const std::string older = world.work / "me/new-fonts", fonts = world.work / "me/fonts-copy";
    fs::create_directories(older);
    fs::create_directories(fonts);
    copyFont(kDejaVu + "DejaVuSerif.ttf", older + "/DejaVu Serif.ttf");
    world.run({TYPORIN_BINARY}, "n\n" + older + "\n", world.work.path);
    world.run({TYPORIN_UNDO_BINARY, "1"}, "", world.work.path);
    // Journals are ordered by their start second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    copyFont(kDejaVu + "DejaVuSans.ttf", fonts + "/font01.ttf");
    copyFont("/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", fonts + "/wenkai.ttf");
    world.run({TYPORIN_BINARY}, "n\n" + fonts + "\n", world.work.path);
    std::ofstream(fonts + "/霞鹜文楷.ttf.jpg", std::ios::app) << "edited";
    const Run list = world.run({TYPORIN_UNDO_BINARY}, "", world.work.path);
    // Numbers follow the order of start: the newer batch is 2.
    const Run undo = world.run({TYPORIN_UNDO_BINARY, "2"}, "", world.work.path);
    // The edited preview is left, so the batch stays open for a retry.
    const Run listAgain = world.run({TYPORIN_UNDO_BINARY}, "", world.work.path);
    return {list.out + undo.out + listAgain.out, {}};
}

Transcript makeUndoUsageRun() {
    World world;
    return {world.run({TYPORIN_UNDO_BINARY, "-h"}, "", world.work.path).out, {}};
}

// A batch whose folder was replaced by another at the same path, then undone at the place the
// fonts were moved to: the lines of a stick that came back at another letter.
Run makeMovedFolderRun() {
    World world;
    const std::string fonts = world.work / "me/stick", moved = world.work / "me/moved";
    fs::create_directories(fonts);
    copyFont(kDejaVu + "DejaVuSans.ttf", fonts + "/a.ttf");
    world.run({TYPORIN_BINARY}, "n\n" + fonts + "\n", world.work.path);
    fs::rename(fonts, moved);
    Run all = world.run({TYPORIN_UNDO_BINARY, "1"}, "", world.work.path);  // missing
    fs::create_directories(fonts);
    const Run other = world.run({TYPORIN_UNDO_BINARY, "1"}, "", world.work.path);
    // A wrong new place first: a folder without the batch's fonts.
    const std::string empty = world.work / "me/empty";
    fs::create_directories(empty);
    const Run wrongPlace = world.run({TYPORIN_UNDO_BINARY, "1", empty}, "", world.work.path);
    const Run atNewPlace = world.run({TYPORIN_UNDO_BINARY, "1", moved}, "", world.work.path);
    for (const Run* run : {&other, &wrongPlace, &atNewPlace}) {
        all.out += run->out;
        all.err += run->err;
    }
    return all;
}

const Transcript& sessionRun() {
    static const Transcript run = makeSessionRun();
    return run;
}

const Transcript& undoRun() {
    static const Transcript run = makeUndoRun();
    return run;
}

const Transcript& undoUsageRun() {
    static const Transcript run = makeUndoUsageRun();
    return run;
}

// Every line the runs below print, on either stream: the lines the documents explain that
// need no full disk or failing rename to be seen.
const std::vector<std::string>& printedLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> all;
        const auto keep = [&all](const Run& run) {
            for (const std::string* text : {&run.out, &run.err})
                for (const std::string& line : linesOf(*text)) all.push_back(line);
        };
        World world;
        const std::string fonts = world.work / "me/odd";
        fs::create_directories(fonts);
        fs::create_directories(world.work / "me/My Fonts");
        // CFF outlines, as far as the preview is concerned; a font collection; an empty file and
        // a font cut short, as a download that stopped leaves them.
        std::string cff = readWhole(kDejaVu + "DejaVuSans.ttf");
        cff.replace(0, 4, "OTTO");
        testsupport::writeFile(fonts + "/a.ttf", cff);
        testsupport::writeFile(fonts + "/b.ttf", "ttcf" + std::string(64, '\0'));
        testsupport::writeFile(fonts + "/c.ttf", "");
        testsupport::writeFile(fonts + "/d.ttf",
                               readWhole(kDejaVu + "DejaVuSans.ttf").substr(0, 100));
        // No badge.png where it starts; no journal folder to be had.
        std::vector<std::string> noJournal = world.env;
        noJournal.back() = "XDG_STATE_HOME=" + (world.work / "bin/xdg-open");
        auto ran = testsupport::runProgram(
            {TYPORIN_BINARY}, "n\n\n" + fonts + "\n" + (world.work / "me/My Fonts") + "\n",
            noJournal, world.work / "me");
        keep({ran.out, ran.err});
        // A mistyped option, and the usage.
        keep(world.run({TYPORIN_BINARY, "-sise", "30"}, "n\n" + fonts + "\n", world.work.path));
        const Transcript session = sessionRun(), undo = undoRun();
        keep({session.out, ""});
        keep({undo.out, ""});
        keep(makeMovedFolderRun());
        // The catalogue of a small folder, from a console.
        const std::string collection = world.work / "me/collection";
        fs::create_directories(collection);
        copyFont(kDejaVu + "DejaVuSans.ttf", collection + "/a.ttf");
        keep(world.run({TYPORIN_CATALOG_BINARY, collection}, "", world.work.path));
        return all;
    }();
    return lines;
}

// ---- Matching ------------------------------------------------------------------------------

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The fixed parts of a quote, in order.
std::vector<std::string> partsOf(const std::string& quote) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = quote.find(kVaries, from);
        std::string part = trimmed(std::string_view(quote).substr(from, at - from));
        if (!part.empty()) parts.push_back(std::move(part));
        if (at == std::string::npos) return parts;
        from = at + kVaries.size();
    }
}

// The parts appear in the line in their order.
bool lineShows(const std::string& line, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = line.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

bool isProgramText(const std::string& quote) {
    const std::vector<std::string> parts = partsOf(quote);
    if (parts.empty()) return false;
    for (const std::string& line : printedLines())
        if (lineShows(line, parts)) return true;
    return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return std::any_of(programLiterals().begin(), programLiterals().end(),
                           [&](const std::string& literal) {
                               return literal.find(part) != std::string::npos;
                           });
    });
}

std::string maskTimes(std::string line) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(line, stamp, "<time>");
}

// ---- Tests ---------------------------------------------------------------------------------

TEST(DocumentQuotes, EveryQuotedLineIsOneTheProgramsPrint) {
    for (const std::string& name : kDocuments) {
        const Document doc = readDocument(name);
        for (const std::string& fault : doc.faults) ADD_FAILURE() << name << " " << fault;
        EXPECT_GT(doc.quotes.size(), 20u) << name << " quotes the programs";
        for (const Quote& quote : doc.quotes) {
            if (doc.titles.contains(quote.text) || kWindowsWords.contains(quote.text)) continue;
            EXPECT_TRUE(isProgramText(quote.text))
                << name << " line " << quote.line << " quotes “" << quote.text
                << "”, which neither program prints";
        }
    }
}

TEST(DocumentQuotes, ATextChangedOnEitherSideNoLongerMatches) {
    // Lines as the documents quote them; then each with a word changed, as a slip in a document
    // or a change to the program would leave the other side.
    struct Case {
        const char* quote;
        bool printed;
    };
    for (const Case& c : {Case{"未删除 …：预览图在批次之后已被改动", true},
                          Case{"未删除 …：预览图在批次之后被改动", false},
                          Case{"错误: expected newline", true},
                          Case{"错误: expected a newline", false},
                          Case{"… truetype: …", true},
                          Case{"… truetype: unsupported …", false},
                          Case{"Failed to write journal: …", true},
                          Case{"Failed to write the journal: …", false},
                          Case{"…不是有效的数字", true},
                          Case{"…不是有效的数值", false}}) {
        EXPECT_EQ(isProgramText(c.quote), c.printed) << c.quote;
    }
}

TEST(DocumentQuotes, TranscriptsAreThoseOfRealRuns) {
    const std::map<std::string, Transcript> runs = {
        {"session", sessionRun()}, {"undo", undoRun()}, {"undo-usage", undoUsageRun()}};
    for (const std::string& name : kDocuments) {
        if (!isMarkdown(name)) continue;
        const Document doc = readDocument(name);
        std::set<std::string> shown;
        for (const PrintedBlock& block : doc.printed) {
            shown.insert(block.name);
            auto run = runs.find(block.name);
            ASSERT_NE(run, runs.end()) << name << " line " << block.line << ": no run named "
                                       << block.name;
            std::vector<std::string> typed = run->second.typed;
            std::vector<std::string> expected;
            for (const std::string& line : block.lines) {
                if (line.starts_with("$ ")) continue;
                if (!typed.empty() && line == typed.front()) {
                    typed.erase(typed.begin());
                    continue;
                }
                expected.push_back(maskTimes(line));
            }
            std::vector<std::string> printed;
            for (const std::string& line : linesOf(run->second.out))
                printed.push_back(maskTimes(line));
            // A transcript may stop where the run goes on (at a prompt waiting for more).
            if (printed.size() > expected.size()) printed.resize(expected.size());
            if (expected != printed) {
                const auto joined = [](const std::vector<std::string>& lines) {
                    std::string text;
                    for (const std::string& line : lines) text += line + "\n";
                    return text;
                };
                ADD_FAILURE() << name << " line " << block.line << ": the transcript differs from "
                              << "the run " << block.name << "\n--- documented:\n"
                              << joined(expected) << "--- printed:\n" << joined(printed);
            }
        }
        EXPECT_EQ(shown, (std::set<std::string>{"session", "undo", "undo-usage"})) << name;
    }
}

}  // namespace
