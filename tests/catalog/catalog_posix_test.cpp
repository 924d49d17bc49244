// Runs typorin-catalog over a small tree of real fonts as a user would, and checks what it
// writes, what it leaves alone and what a second run reuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Fixtures come from fonts installed on the machine: DejaVu, WenQuanYi Zen Hei and LXGW WenKai
// must lie below this folder. If one is missing, fs::copy_file throws while a tree is being built,
// before any program has run.
const std::string kFonts = "/usr/share/fonts/truetype";
// The exact first line of fonts.csv: a three-byte UTF-8 byte order mark, the column names, then
// CRLF. Adding, renaming or reordering a column in the program means changing this string too.
// rowsOf cuts the mark off before it reads the names.
const std::string kHeader =
    "\xEF\xBB\xBFpath,face,format,family_zh_cn,family_zh_tw,family_ja,family_ko,family_en,"
    "full_name,postscript_name,style,version,manufacturer,vendor,embedding,glyphs,gb2312,"
    "tgh8105,tgh3500,big5,cjk_unified,size,modified,duplicate_of,same_family_as,error\r\n";

// The fields of one CSV line (RFC 4180 quoting).
std::vector<std::string> fieldsOf(const std::string& line) {
    // Starts with one empty field, so the result has one field more than there are separating
    // commas, and an empty line gives a single empty field. For example, a,"b,""c""" gives two
    // fields: a and b,"c".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote. It has to be tested
            // before the closing quote, and the extra ++i steps over its second half; otherwise
            // that half would end the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The rows of fonts.csv by "path#face", each as column name → value.
std::map<std::string, std::map<std::string, std::string>> rowsOf(const std::string& csv) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at CRLF before any quotes are looked at, so a field must not hold a CRLF itself. Text
    // after the last CRLF is not taken as a row.
    for (std::size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(csv.substr(start, end - start));
    std::map<std::string, std::map<std::string, std::string>> rows;
    // substr(3) drops the byte order mark; with it left on, the first column would not be found
    // under "path". Callers check the header first, or rely on at(0) to throw when there is no
    // complete line.
    const std::vector<std::string> names = fieldsOf(lines.at(0).substr(3));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = fieldsOf(lines[i]);
        // A wrong field count is reported but does not stop the parse, so the loop below is
        // bounded by both sizes.
        EXPECT_EQ(fields.size(), names.size()) << lines[i];
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < names.size() && k < fields.size(); ++k)
            row[names[k]] = fields[k];
        // A file that could not be read has an empty face, so its key ends in a bare "#", as in
        // "cut.ttf#". Two rows with the same key would leave only the later one.
        rows[row["path"] + "#" + row["face"]] = row;
    }
    return rows;
}

// Every file below `root` but those below `skip`: its bytes and its modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const std::string& root,
                                                                           const std::string& skip) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    // The iterator does not descend into linked folders by default, so a link shows up as one
    // entry and its target is not listed through it.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().string();
        // The skipped folder is itself left out, not just its contents, so a snapshot taken before
        // it exists can equal one taken after. Recursion has to be switched off before the loop's
        // ++it, which would otherwise enter it.
        if (path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        // Links are tested first because is_regular_file follows them: a link to a font would be
        // recorded as the font's bytes instead of as where it points.
        if (it->is_symlink()) {
            files[path] = {fs::read_symlink(it->path()).string(), {}};
        } else if (it->is_regular_file()) {
            files[path] = {testsupport::readFile(path), fs::last_write_time(it->path())};
        } else {
            // Folders are recorded without a time, because creating the output folder inside the
            // collection changes its parent's modification time.
            files[path] = {"<folder>", {}};
        }
    }
    return files;
}

// The collection under test and a second folder beside it that only links lead to. work must stay
// the first member: root and outside are built from it, and members are initialised in the order
// they are declared.
struct Tree {
    TempDir work;
    std::string root = work / "藏品";
    std::string outside = work / "外面";

    Tree() {
        fs::create_directories(root + "/黑体/子目录");
        fs::create_directories(outside);
        fs::copy_file(kFonts + "/dejavu/DejaVuSans.ttf", root + "/DejaVuSans.ttf");
        // The same bytes as DejaVuSans.ttf, two folders down and with an upper-case extension:
        // tests copy detection, recursion and case-blind matching of names at once.
        fs::copy_file(kFonts + "/dejavu/DejaVuSans.ttf", root + "/黑体/子目录/副本.TTF");
        // A collection file with three faces, so one file must give three rows.
        fs::copy_file(kFonts + "/wqy/wqy-zenhei.ttc", root + "/黑体/WQY.TtC");
        fs::copy_file(kFonts + "/lxgw-wenkai/LXGWWenKai-Regular.ttf", root + "/楷体.ttf");
        // Only the first 3000 bytes of a real font: it has a font's name and beginning but cannot
        // be read as one. It should give an error row that still states its size, 3000.
        testsupport::writeFile(root + "/cut.ttf",
                               testsupport::readFile(kFonts + "/dejavu/DejaVuSerif.ttf").substr(0, 3000));
        testsupport::writeFile(root + "/说明.txt", "not a font");
        // Links are never followed: neither to a folder of fonts nor to a font file.
        fs::copy_file(kFonts + "/dejavu/DejaVuSansMono.ttf", outside + "/Mono.ttf");
        fs::create_directory_symlink(outside, root + "/link-to-folder");
        fs::create_symlink(outside + "/Mono.ttf", root + "/link.ttf");
    }
};

// Runs the program on the tree's root, with any further options after the folder. Without --out
// the output goes to 字体目录 inside the collection, which the tests below rely on.
testsupport::ProgramRun catalogue(const Tree& tree, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{TYPORIN_CATALOG_BINARY, tree.root};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return testsupport::runProgram(argv, "", testsupport::programEnvironment(tree.work / "bin"),
                                   tree.work.path, 120);
}

TEST(CatalogProgram, ListsEveryFaceReadOnlyAndReusesWhatItKnows) {
    Tree tree;
    const std::string out = tree.root + "/字体目录";
    // Taken over the whole work folder, so the linked folder outside the collection is watched as
    // well.
    const auto before = snapshot(tree.work.path, out);

    const auto first = catalogue(tree);
    ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
    // The 6 faces are DejaVuSans 1, its copy 1, WenKai 1 and the WenQuanYi collection 3, from 4
    // files. cut.ttf is not among them; it is counted in the next message.
    EXPECT_NE(first.out.find("完成：共 6 个字体，来自 4 个字体文件。\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("另有 1 个文件无法读取"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("目录网页：" + out + "/index.html\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.err, "");

    // Nothing outside the output folder changed: no byte, no time, no new file.
    EXPECT_EQ(snapshot(tree.work.path, out), before);

    const std::string csv = testsupport::readFile(out + "/fonts.csv");
    ASSERT_TRUE(csv.starts_with(kHeader));
    const auto rows = rowsOf(csv);
    std::vector<std::string> keys;
    for (const auto& [key, row] : rows)
        keys.push_back(key);
    // Seven rows: the 6 faces and one for the broken file. The links and the text file have none.
    // std::map orders keys by their bytes, so ASCII names come before Chinese ones, and upper-case
    // D before lower-case c.
    EXPECT_EQ(keys, (std::vector<std::string>{"DejaVuSans.ttf#0", "cut.ttf#", "楷体.ttf#0",
                                              "黑体/WQY.TtC#0", "黑体/WQY.TtC#1", "黑体/WQY.TtC#2",
                                              "黑体/子目录/副本.TTF#0"}));
    const auto& dejavu = rows.at("DejaVuSans.ttf#0");
    EXPECT_EQ(dejavu.at("family_en"), "DejaVu Sans");
    EXPECT_EQ(dejavu.at("format"), "TTF");
    EXPECT_EQ(dejavu.at("gb2312"), "0");
    EXPECT_EQ(dejavu.at("size"), std::to_string(fs::file_size(kFonts + "/dejavu/DejaVuSans.ttf")));
    EXPECT_EQ(dejavu.at("duplicate_of"), "");
    // The copy names its original, whose own duplicate_of stays empty, yet its row still carries
    // the full facts of the font.
    EXPECT_EQ(rows.at("黑体/子目录/副本.TTF#0").at("duplicate_of"), "DejaVuSans.ttf");
    EXPECT_EQ(rows.at("黑体/子目录/副本.TTF#0").at("family_en"), "DejaVu Sans");
    // An unreadable file keeps its row: the error is filled in, the names are empty and the size
    // is still given.
    EXPECT_NE(rows.at("cut.ttf#").at("error"), "");
    EXPECT_EQ(rows.at("cut.ttf#").at("family_en"), "");
    EXPECT_EQ(rows.at("cut.ttf#").at("size"), "3000");
    const auto& wqy = rows.at("黑体/WQY.TtC#1");
    EXPECT_EQ(wqy.at("format"), "TTC");
    EXPECT_EQ(wqy.at("family_zh_cn"), "文泉驿等宽正黑");
    EXPECT_EQ(wqy.at("family_zh_tw"), "文泉驛等寬正黑");
    EXPECT_EQ(wqy.at("family_en"), "WenQuanYi Zen Hei Mono");
    // Coverage columns count characters, so a face that covers a set completely shows the size of
    // that set: 6763 is the number of hanzi in GB 2312.
    EXPECT_EQ(wqy.at("gb2312"), "6763");
    EXPECT_EQ(wqy.at("tgh3500"), "3500");
    EXPECT_EQ(rows.at("楷体.ttf#0").at("family_zh_cn"), "霞鹜文楷");
    EXPECT_EQ(rows.at("楷体.ttf#0").at("tgh8105"), "8105");
    // Equals the whole block U+4E00 to U+9FFF: 0x5200 code points, or 20992.
    EXPECT_EQ(rows.at("楷体.ttf#0").at("cjk_unified"), "20992");

    // The page and a specimen per face.
    const std::string page = testsupport::readFile(out + "/index.html");
    // Only the last part of the collection's path appears as the folder's name, and it must be the
    // first member of the embedded JSON.
    EXPECT_NE(page.find("<script type=\"application/json\" id=\"catalog-data\">{\"folder\":\"藏品\""),
              std::string::npos);
    // Self-contained: nothing is fetched (the fonts' own licence addresses are only data).
    for (const char* fetch : {"<script src", "src=\"http", "href=\"http", "url(", "@import",
                              "<link rel=\"stylesheet"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    std::size_t specimens = 0;
    for (const auto& entry : fs::directory_iterator(out + "/样张")) {
        EXPECT_EQ(entry.path().extension(), ".png");
        ++specimens;
    }
    // DejaVuSans 1, WenQuanYi 3 and WenKai 1 make 5; the cut file has no face to draw.
    EXPECT_EQ(specimens, 5u);  // the copy shares its original's

    // A second run reads nothing again, the broken file included, and writes the same table.
    const auto second = catalogue(tree);
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    // Five files, not four: the failure of cut.ttf is remembered like any other result, so the
    // broken file is not tried again while it stays the same.
    EXPECT_NE(second.out.find("（其中 5 个文件没有改动，沿用了上次的结果）"), std::string::npos)
        << second.out;
    EXPECT_EQ(testsupport::readFile(out + "/fonts.csv"), csv);

    // A file changed since is read again: here the cut file, now whole.
    fs::remove(tree.root + "/cut.ttf");
    fs::copy_file(kFonts + "/dejavu/DejaVuSerif.ttf", tree.root + "/cut.ttf");
    const auto third = catalogue(tree);
    ASSERT_EQ(third.exitStatus, 0) << third.err;
    // The 6 faces from before and the one now readable make 7, from 5 files. The other 4 are
    // reused, and only cut.ttf is read again.
    EXPECT_NE(third.out.find("完成：共 7 个字体，来自 5 个字体文件（其中 4 个文件没有改动"),
              std::string::npos)
        << third.out;
    // The key changes from "cut.ttf#" to "cut.ttf#0", since the file now has a face to number.
    EXPECT_EQ(rowsOf(testsupport::readFile(out + "/fonts.csv")).at("cut.ttf#0").at("family_en"),
              "DejaVu Serif");
}

// The hash of each file in the cache, by path ("" for a file not hashed).
std::map<std::string, std::string> hashesIn(const std::string& cache) {
    // Reads the cache's line format directly: records end in a newline, and those about files
    // start with F and a tab. Changing the position of a field in the cache means changing the
    // indices used here.
    std::map<std::string, std::string> hashes;
    for (std::size_t start = 0, end; (end = cache.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = cache.substr(start, end - start);
        if (!line.starts_with("F\t")) continue;
        std::vector<std::string> fields;
        // Has no loop condition, since the last field has no tab after it and must still be stored
        // before the break. A record of F, a, 1, 2 and nothing after its fourth tab gives five
        // fields, the last one empty, so an unhashed file maps to "".
        for (std::size_t from = 0, tab;; from = tab + 1) {
            tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
        }
        // Field 1 is the path and field 4 the hash. at() makes a record that is too short throw
        // instead of reading past its end.
        hashes[fields.at(1)] = fields.at(4);
    }
    return hashes;
}

// Only files of a size another file has can be copies: only these are read whole and hashed.
// A file that comes to share its size later is hashed then, and its copy found.
TEST(CatalogProgram, OnlyFilesOfASharedSizeAreHashedAndCopiesAreFound) {
    Tree tree;
    const std::string out = tree.root + "/字体目录";
    ASSERT_EQ(catalogue(tree).exitStatus, 0);
    const auto first = hashesIn(testsupport::readFile(out + "/catalog-cache.txt"));
    // DejaVuSans.ttf and its copy have the same size, so both are hashed, and equal bytes must
    // give equal hashes. The two files checked after them share their size with no other file.
    EXPECT_NE(first.at("DejaVuSans.ttf"), "");
    EXPECT_EQ(first.at("DejaVuSans.ttf"), first.at("黑体/子目录/副本.TTF"));
    EXPECT_EQ(first.at("楷体.ttf"), "");
    EXPECT_EQ(first.at("黑体/WQY.TtC"), "");

    // Gives 楷体.ttf a partner of the same size, though it has not changed itself since the first
    // run.
    fs::copy_file(tree.root + "/楷体.ttf", tree.root + "/楷体副本.ttf");
    const auto again = catalogue(tree);
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    // Of the six files now there, only 4 count as reused. The new copy was never seen before, and
    // 楷体.ttf, though untouched, has to be opened again for the hash it lacked.
    EXPECT_NE(again.out.find("（其中 4 个文件没有改动，沿用了上次的结果）"), std::string::npos) << again.out;
    const auto second = hashesIn(testsupport::readFile(out + "/catalog-cache.txt"));
    EXPECT_NE(second.at("楷体.ttf"), "");
    EXPECT_EQ(second.at("楷体.ttf"), second.at("楷体副本.ttf"));
    const auto rows = rowsOf(testsupport::readFile(out + "/fonts.csv"));
    // The new file is the copy and the one already there the original, not the other way round.
    EXPECT_EQ(rows.at("楷体副本.ttf#0").at("duplicate_of"), "楷体.ttf");
    EXPECT_EQ(rows.at("楷体.ttf#0").at("duplicate_of"), "");
    EXPECT_EQ(rows.at("楷体副本.ttf#0").at("tgh8105"), "8105");
}

TEST(CatalogProgram, OutputFolderElsewhereAndNeverCatalogued) {
    Tree tree;
    // A font inside the default output folder is the catalogue's, not the collection's.
    fs::create_directories(tree.root + "/字体目录");
    // The folder exists before the first run and holds a font that is not the program's. That must
    // neither stop the run nor bring the font into the table.
    fs::copy_file(kFonts + "/dejavu/DejaVuSerif.ttf", tree.root + "/字体目录/inside.ttf");
    const auto run = catalogue(tree);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(testsupport::readFile(tree.root + "/字体目录/fonts.csv").find("inside.ttf"),
              std::string::npos);

    // Neither of the two folders in this path exists yet, so the program has to create the parent
    // as well.
    const std::string elsewhere = tree.work / "别处/目录";
    const auto moved = catalogue(tree, {"--out", elsewhere});
    ASSERT_EQ(moved.exitStatus, 0) << moved.err;
    EXPECT_TRUE(fs::exists(elsewhere + "/index.html"));
    EXPECT_NE(moved.out.find("目录网页：" + elsewhere + "/index.html\n"), std::string::npos);
    // The page reaches the fonts by a file:// address when it is not beside them.
    EXPECT_NE(testsupport::readFile(elsewhere + "/index.html").find("\"folderUrl\":\"file://"),
              std::string::npos);
}

// The output is the user's to share, as any folder they make; and a link put where the
// catalogue writes takes nothing of it elsewhere.
TEST(CatalogProgram, OutputFoldersAreOrdinaryAndNeverALink) {
    Tree tree;
    // Fixes the mask the child process inherits, so that the expected mode does not depend on who
    // runs the test. It is put back right after the run, before an ASSERT can leave the function.
    const mode_t mask = ::umask(022);
    const std::string elsewhere = tree.work / "新/目录";
    const auto made = catalogue(tree, {"--out", elsewhere});
    ::umask(mask);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    for (const std::string& folder : {tree.work / "新", elsewhere, elsewhere + "/样张"}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        // 0777 less the mask 022 gives 0755. Masking with 07777 removes the file type but keeps
        // the setuid, setgid and sticky bits, so these must be clear too.
        EXPECT_EQ(status.st_mode & 07777, 0755u) << folder;
    }

    struct Case {
        std::string name;
        std::string linkAt;  // relative to the output folder; "" for the output folder itself
        std::string err;
    };
    const Case cases[] = {
        {"the output folder", "", "已存在，但不是文件夹（或是链接），没有写入任何文件。\n"},
        {"the specimens' folder", "/样张", "/样张 不是文件夹（或是链接），没有写入任何文件。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset of c in the array, 0 or 1, gives each case folders of its own.
        const std::string out = tree.work / ("out-" + std::to_string(&c - cases));
        const std::string target = tree.work / ("target-" + std::to_string(&c - cases));
        fs::create_directories(target);
        // A link below the output folder needs that folder first. When the link is the output
        // folder itself, nothing may exist at that name, or creating the link would throw.
        if (!c.linkAt.empty()) fs::create_directories(out);
        fs::create_directory_symlink(target, out + c.linkAt);
        const auto run = catalogue(tree, {"--out", out});
        EXPECT_EQ(run.exitStatus, 1);
        // Compares only the end of the message, since what precedes it differs with the temporary
        // path.
        EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
        EXPECT_TRUE(fs::is_empty(target));
        // With the output folder itself a link, the iterator goes through it and finds the empty
        // target: 0 entries. In the other case the link 样张 is the only entry, so no page, table or
        // cache was written before the refusal.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
                  c.linkAt.empty() ? 0 : 1);
    }
}

// A folder of the user's may already bear the output folder's name: what is there is written
// over only where its content shows it is the catalogue's own.
TEST(CatalogProgram, FilesOfTheUsersAtTheCataloguesNamesAreLeftAlone) {
    Tree tree;
    const std::string out = tree.root + "/字体目录";
    fs::create_directories(out);
    // Each name is tried alone in an otherwise empty folder. The count of 1 then shows that a
    // refused run wrote none of its other files either, and the removal at the end clears the way
    // for the next run.
    for (const char* name : {"index.html", "fonts.csv"}) {
        SCOPED_TRACE(name);
        testsupport::writeFile(out + "/" + name, "<html>my own page</html>");
        const auto refused = catalogue(tree);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_TRUE(refused.err.ends_with("/字体目录/" + std::string(name) +
                                          " 不是 typorin-catalog 写的文件，为了不覆盖它，没有写入。\n"))
            << refused.err;
        EXPECT_EQ(testsupport::readFile(out + "/" + name), "<html>my own page</html>");
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        fs::remove(out + "/" + name);
    }

    // A picture of the user's at a specimen's name, when the font is read again.
    ASSERT_EQ(catalogue(tree).exitStatus, 0);
    std::string specimen;
    // Picks a specimen by the first letter of its name; which one does not matter, as every font
    // is made to look changed below.
    for (const auto& entry : fs::directory_iterator(out + "/样张"))
        if (entry.path().filename().string().starts_with("p")) specimen = entry.path();
    ASSERT_NE(specimen, "");
    testsupport::writeFile(specimen, "my own picture");
    // Moves the times an hour on, so that no font counts as unchanged and the specimens would be
    // drawn afresh. The specimens' own times are left as they are.
    for (const auto& entry : fs::recursive_directory_iterator(tree.root))
        if (entry.is_regular_file() && entry.path().parent_path() != out + "/样张")
            fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) + std::chrono::hours(1));
    const auto again = catalogue(tree);
    // Unlike a foreign index.html or fonts.csv, a foreign picture does not fail the run: it is
    // kept and the rest goes on.
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(testsupport::readFile(specimen), "my own picture");
}

TEST(CatalogProgram, UsageErrors) {
    Tree tree;
    struct Case {
        std::vector<std::string> argv;
        int status;
        std::string err;
    };
    // Wrong arguments exit with 2, while a well-formed call on something that is not a folder
    // exits with 1. The last text starts at the closing quote because the path before it varies.
    const Case cases[] = {
        {{TYPORIN_CATALOG_BINARY}, 2, "请给出要编目录的字体文件夹。\n"},
        {{TYPORIN_CATALOG_BINARY, tree.root, "--out"}, 2, "--out 后面要写输出目录。\n"},
        {{TYPORIN_CATALOG_BINARY, "-x"}, 2, "不认识的选项“-x”。\n"},
        {{TYPORIN_CATALOG_BINARY, tree.work / "nowhere"}, 1, "”不是文件夹。\n"},
    };
    for (const Case& c : cases) {
        // Calls the program directly, since catalogue() would always pass the tree's folder as the
        // first argument.
        const auto run = testsupport::runProgram(c.argv, "", testsupport::programEnvironment(tree.work / "bin"),
                                                 tree.work.path);
        EXPECT_EQ(run.exitStatus, c.status) << c.argv.back();
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // Help that was asked for is a success: it goes to standard output with status 0, not to the
    // error stream.
    const auto help = testsupport::runProgram({TYPORIN_CATALOG_BINARY, "-h"}, "",
                                              testsupport::programEnvironment(tree.work / "bin"),
                                              tree.work.path);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("用法：typorin-catalog 文件夹 [--out 输出目录]\n"));
}

}  // namespace
