#include "batch/naming.h"

#include "batch/paths.h"
#include "batch/preview.h"
#include "batch/preview_text.h"
#include "font/byte_reader.h"
#include "font/font_file.h"
#include "font/name_table.h"
#include "platform/console.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/path.h"

namespace batch {

namespace {

constexpr std::uint16_t kLanguageChinesePrc = 2052;
constexpr std::uint16_t kLanguageEnglishUs = 1033;

constexpr std::size_t kLongNameBytes = 24;

constexpr std::string_view kRenamesStopped =
    "日志写不进去了：这一批余下的字体不再改名，也不写预览图，保留原来的文件名\n";

}  // namespace

FamilyRecords familyRecords(std::span<const font::NameRecord> records) {
    return {font::windowsFamilyRecord(records, kLanguageChinesePrc),
            font::windowsFamilyRecord(records, kLanguageEnglishUs)};
}

std::expected<FontNames, platform::Error> readFamilyNames(const font::FontFile& fontFile) {
    FontNames names;
    auto table = font::readTable(fontFile, font::tag("name"));
    if (!table) return std::unexpected(table.error());
    if (!*table) return names;  // no `name` table: no names, and nothing to report
    auto records = font::readNameRecords(**table);
    if (!records) return std::unexpected(records.error());
    // Decoding every match would cost records × string length: 65,535 records may all point
    // at one 64 KiB string.
    const FamilyRecords found = familyRecords(*records);
    if (found.chinese) names.chinese = font::recordText(*found.chinese);
    if (found.english) names.english = font::recordText(*found.english);
    return names;
}

std::string nameLine(const FontNames& names) {
    return "中文名称: " + names.chinese + " 英文名称： " + names.english + "\n";
}

NameChoice chooseName(const std::string& fontname, const FontNames& names) {
    const std::string& CnFontName = names.chinese;
    const std::string& EnFontName = names.english;
    const std::string BaseFontName(platform::lastElement(fontname));
    NameChoice choice;
    if (BaseFontName == CnFontName + ".ttf") {
        choice.shown = CnFontName;
        choice.target = fontname;
    } else if (!CnFontName.empty()) {
        choice.shown = CnFontName;
        choice.target = targetFor(fontname, CnFontName).value_or("");
    } else if (BaseFontName == EnFontName + ".ttf") {
        choice.shown = EnFontName;
        choice.target = fontname;
    } else if (!EnFontName.empty()) {
        choice.shown = EnFontName;
        choice.target = targetFor(fontname, EnFontName).value_or("");
    }
    return choice;
}

std::optional<std::string> targetFor(const std::string& fontname, std::string_view name) {
    // A name that could reach another directory or a stream, or be cut short at a NUL by the
    // system, is no file name of its own.
    if (name.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos)
        return std::nullopt;
    // Where the system takes the name for a device (CON, NUL, ...), the font and its preview
    // would go to that device: the preview's bytes to the console, or nowhere.
    if (platform::isReservedDeviceName(name)) return std::nullopt;
    std::string fileName = std::string(name) + ".ttf";
    const std::string dir = DirName(fontname);
    if (!dir.empty()) return dir + platform::kSeparator + fileName;
    // A font directly below the root ("/a.ttf", "\a.ttf") stays in the root.
    if (!fontname.empty() && fontname[0] == platform::kSeparator)
        return platform::kSeparator + fileName;
    // "E:a.ttf", walked from a bare drive "E:", lies in that drive's root: so does its target,
    // "E:Dawn.ttf", formed below the same start folder. Only a path without a drive lies in the
    // working folder.
    return std::string(platform::driveOf(fontname)) + fileName;
}

void ttfRename(const std::string& fontname, const NamingIo& io) {
    auto opened = platform::openForReading(fontname);
    if (!opened) {
        io.writeErr("Failed to open font: " + opened.error().text + "\n");
        return;
    }
    // One status query tells the parser the file's size and the journal its stamp.
    const auto taken = platform::fileStamp(*opened);
    auto fontFile = taken ? font::parseFont(std::move(*opened), taken->size)
                          : font::parseFont(std::move(*opened));
    if (!fontFile) {
        io.writeErr("Failed to parse font: " + fontFile.error().text + "\n");
        return;
    }
    auto names = readFamilyNames(*fontFile);
    if (!names) {
        io.writeErr(names.error().text + "\n");
        return;
    }
    io.writeOut(nameLine(*names));

    const NameChoice choice = chooseName(fontname, *names);
    if (choice.shown) text[0] = *choice.shown;
    const std::string& Newfontname = choice.target;
    textsize[0] = text[0].size() > kLongNameBytes ? 60 : 120;

    // What the journal records of the font: the file as it is about to be renamed, which the
    // rename keeps.
    std::optional<platform::FileStamp> stamp;
    if (io.journal && !Newfontname.empty()) {
        if (taken)
            stamp = *taken;
        else
            journal::record(io.journal, [&](journal::Journal& j) { return j.fail(taken.error()); },
                            io.writeErr);
    }
    // The file that the preview will find at Newfontname, where it is the one open here.
    std::optional<platform::FileStamp> previewed;
    if (taken && Newfontname == fontname) previewed = *taken;
    // Windows refuses to rename a file that is still open.
    platform::closeFile(fontFile->file);

    if (Newfontname.empty()) return;
    // A batch with a journal changes only what its journal has recorded, so that undo finds
    // every new name: once the journal takes no more records, the fonts keep their names and
    // get no preview.
    const auto stopped = [&] {
        if (!io.journal || !io.journal->failed()) return false;
        if (io.journal->firstRenameRefused()) io.writeErr(kRenamesStopped);
        return true;
    };
    if (stopped()) return;
    if (!Exists(Newfontname)) {
        if (stamp) {
            journal::record(
                io.journal,
                [&](journal::Journal& j) { return j.renaming(fontname, Newfontname, *stamp); },
                io.writeErr);
        }
        if (stopped()) return;
        if (auto renamed = platform::renameFile(fontname, Newfontname); !renamed)
            io.writeErr("Failed to rename font: " + renamed.error().text + "\n");
        else if (taken)
            previewed = *taken;
    }
    io.makePreview(Newfontname, previewed);
}

void ttfRename(const std::string& fontname) {
    static const NamingIo console{platform::writeStdout, platform::writeStderr,
                                  [](const std::string& path,
                                     const std::optional<platform::FileStamp>&) {
                                      SetFontJpg(path);
                                  }};
    ttfRename(fontname, console);
}

}  // namespace batch
