#include "catalog/run.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "journal/xxh3.h"
#include "catalog/cache.h"
#include "catalog/coverage.h"
#include "catalog/output.h"
#include "catalog/page_files.h"
#include "catalog/record.h"
#include "catalog/face_sample.h"
#include "catalog/walk.h"
#include "font/face_facts.h"
#include "platform/absolute_path.h"
#include "platform/byte_buffer.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/processor_features.h"
#include "platform/read_file.h"
#include "platform/start_folder.h"
#include "platform/state_folder.h"

namespace catalog {

namespace {

// A larger "font file" is taken for something else.
constexpr std::size_t kMaxFontFileBytes = std::size_t{1} << 30;
// Smaller fonts are read whole, in one call; of larger ones only the tables the facts come from
// are read (found from the first kFirstBytes), and FreeType reads what it draws.
constexpr std::size_t kReadWholeBytes = 4 * 1024 * 1024;
constexpr std::size_t kFirstBytes = 64 * 1024;
// The level-one characters listed per face at most: a face with few hanzi lacks thousands,
// which the count says as well.
constexpr std::size_t kLackingListed = 1000;
// Other files of the same family and style named per face at most.
constexpr std::size_t kSameFamilyNamed = 10;
constexpr std::string_view kSpecimenFolder = "样张";

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes a file of the output folder whole, never through a link that stands at its name.
// How each file the catalogue writes begins: a file found at one of its names is overwritten
// only when it begins so, never a file of the user's that happens to have the name.
std::string_view ownStart(std::string_view name) {
    if (name == "fonts.csv") return kCsvHeader;
    if (name == kCacheName) return kCacheHeader;
    if (name == "index.html") {
        const std::string_view page = pageFile("index.html");
        return page.substr(0, page.find("/*STYLE*/"));
    }
    // A specimen: a PNG of 480 × 128 pixels, 8 bits a sample.
    static_assert(kSpecimenWidth == 0x1E0 && kSpecimenHeight == 0x80);
    static constexpr char kSpecimen[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n',
                                         0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                         0, 0, 1, '\xE0', 0, 0, 0, '\x80', 8};
    return {kSpecimen, sizeof kSpecimen};
}

// Whether the file at `path`, if there is one, is the catalogue's own, by its first bytes.
std::expected<void, std::string> mayOverwrite(const std::string& path) {
    auto kind = platform::fileKind(path, platform::Links::DontFollow);
    if (!kind) return {};  // nothing there
    if (*kind == platform::FileKind::Other) {
        const std::string_view start = ownStart(platform::lastElement(path));
        std::string found(start.size(), '\0');
        auto file = platform::openForReading(path);
        auto read = file ? platform::readAt(*file, 0, std::span(reinterpret_cast<std::uint8_t*>(found.data()),
                                                                found.size()))
                         : std::unexpected(file.error());
        if (read && *read == start.size() && found == start) return {};
    }
    return std::unexpected("输出目录里的 " + path + " 不是 typorin-catalog 写的文件，为了不覆盖它，没有写入。");
}

std::expected<void, std::string> writeOutputFile(const std::string& path,
                                                 std::span<const std::uint8_t> bytes) {
    if (auto kind = platform::fileKind(path, platform::Links::DontFollow);
        kind && *kind != platform::FileKind::Other)
        return std::unexpected("open " + path + ": not a plain file, left alone");
    if (auto own = mayOverwrite(path); !own) return own;
    auto file = platform::createOrEmpty(path);
    if (!file) return std::unexpected(file.error().text);
    if (auto written = platform::writeAll(*file, bytes); !written) {
        platform::closeFile(*file);
        return std::unexpected(written.error().text);
    }
    if (auto closed = platform::closeChecked(*file); !closed)
        return std::unexpected(closed.error().text);
    return {};
}

std::string number(double value) {
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::string axesText(const std::vector<font::VariationAxis>& axes) {
    std::string text;
    for (const font::VariationAxis& axis : axes) {
        if (!text.empty()) text += ", ";
        std::string tag = axis.tag;
        while (!tag.empty() && tag.back() == ' ') tag.pop_back();
        text += tag + " " + number(axis.minimum) + "–" + number(axis.maximum);
    }
    return text;
}

std::string hexOf(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct Work {
    const std::string* root = nullptr;
    const std::vector<std::size_t>* todo = nullptr;
    // Files whose size another file has: only these can be copies, so only these are hashed.
    const std::vector<bool>* sizeShared = nullptr;
    std::vector<FileRecord>* records = nullptr;
    const std::set<std::string>* specimensThere = nullptr;
    std::string specimenFolder;
    std::atomic<std::size_t> next{0}, done{0};
    std::function<void()> afterEach;  // on the calling thread only, after each of its files
};

// Fills `bytes` with what readFaceFacts reads of the open file of `size` bytes: the whole
// file, or for a large sfnt font or collection only its directories and the tables the facts
// come from, the rest of `bytes` left as it was. True when the whole file was read.
std::expected<bool, std::string> readForFacts(const platform::File& file, std::uint64_t size,
                                              bool whole, platform::ByteBuffer& bytes) {
    const auto readWhole = [&]() -> std::expected<bool, std::string> {
        if (auto read = platform::readWholeFile(file, kMaxFontFileBytes,
                                                static_cast<std::size_t>(size), bytes);
            !read)
            return std::unexpected(read.error().text);
        return true;
    };
    if (whole || size <= kReadWholeBytes || size > kMaxFontFileBytes) return readWhole();
    bytes.resize(static_cast<std::size_t>(size));
    const auto readRange = [&](std::uint64_t offset, std::uint64_t length) {
        auto read = platform::readAt(file, offset,
                                     std::span(bytes.data() + offset, static_cast<std::size_t>(length)));
        return read && *read == length;
    };
    // A file that is shorter than its size a moment ago is being changed: read it whole.
    if (!readRange(0, kFirstBytes)) return readWhole();
    const auto ranges = font::factRanges(std::span(bytes.data(), kFirstBytes), size);
    if (!ranges) return readWhole();
    for (const font::FileRange& range : *ranges)
        if (range.offset + range.length > kFirstBytes && !readRange(range.offset, range.length))
            return readWhole();
    return false;
}

// Reads one font file and draws its specimens: what the run learns of it.
void readOne(Work& work, std::size_t index, platform::ByteBuffer& bytes, SpecimenDrawer& drawer) {
    FileRecord& record = (*work.records)[index];
    const std::string path = platform::joinPath(*work.root, record.path);
    auto file = platform::openForReading(path);
    if (!file) {
        record.error = file.error().text;
        return;
    }
    auto stamp = platform::fileStamp(*file);
    if (!stamp) {
        record.error = stamp.error().text;
        return;
    }
    record.size = stamp->size;
    record.modified = stamp->modified;
    const bool hash = (*work.sizeShared)[index];
    auto whole = readForFacts(*file, stamp->size, hash, bytes);
    if (!whole) {
        record.error = whole.error();
        return;
    }
    const std::span<const std::uint8_t> content(bytes.data(), bytes.size());
    // The AVX2 version where it may run: the same hash, twice as fast.
    static const auto xxh3 = journal::xxh3Avx2 != nullptr && platform::avx2Usable()
                                 ? journal::xxh3Avx2
                                 : journal::xxh3Baseline;
    // A specimen is named by the content of a file that may have copies, which then share it,
    // else by the file's path (as both systems write it), and drawn again whenever the file is
    // read again.
    std::uint64_t specimenKey;
    if (hash) {
        record.hash = xxh3(content.data(), content.size());
        record.hashed = true;
        specimenKey = record.hash;
    } else {
        std::string portable = record.path;
        std::replace(portable.begin(), portable.end(), platform::kSeparator, '/');
        specimenKey = xxh3(reinterpret_cast<const std::uint8_t*>(portable.data()), portable.size());
    }
    auto facts = font::readFaceFacts(content);
    if (!facts) {
        record.error = facts.error();
        return;
    }
    if (facts->empty()) record.error = "no faces";
    for (const font::FaceFacts& face : *facts) {
        FaceRow row;
        row.face = face.faceIndex;
        row.format = face.format;
        row.familyZhCn = face.familyZhCn;
        row.familyZhTw = face.familyZhTw;
        row.familyJa = face.familyJa;
        row.familyKo = face.familyKo;
        row.familyEn = face.familyEn;
        row.fullName = face.fullName;
        row.postscriptName = face.postscriptName;
        row.style = face.style;
        row.version = face.version;
        row.manufacturer = face.manufacturer;
        row.designer = face.designer;
        row.vendor = face.vendor;
        row.embedding = font::embeddingInWords(face.fsType);
        row.copyright = face.copyright;
        row.licence = face.licence;
        row.licenceUrl = face.licenceUrl;
        row.glyphs = face.glyphs;
        row.axes = axesText(face.axes);
        const Coverage coverage = coverageOf(face.mapped);
        row.gb2312 = coverage.gb2312;
        row.tgh8105 = coverage.tgh8105;
        row.tgh3500 = coverage.tgh3500;
        row.big5 = coverage.big5;
        row.cjkUnified = coverage.cjkUnified;
        if (coverage.tgh3500 > 0) row.lacking3500 = lackingLevelOne(face.mapped, kLackingListed);

        std::string name = hash ? "" : "p";
        name.append(hexOf(specimenKey)).append("-").append(std::to_string(face.faceIndex)).append(".png");
        if (hash && work.specimensThere->contains(name)) {
            row.specimen = name;
        } else {
            const bool hanzi = coverage.tgh3500 > 0 || coverage.big5 > 0;
            const SpecimenText text = specimenText(face, hanzi);
            auto png = *whole ? drawer.draw(content, face.faceIndex, text)
                              : drawer.draw(*file, stamp->size, face.faceIndex, text);
            if (png && writeOutputFile(platform::joinPath(work.specimenFolder, name), *png))
                row.specimen = name;
        }
        record.faces.push_back(std::move(row));
    }
}

void workOn(Work& work, bool callingThread) {
    platform::ByteBuffer bytes;
    SpecimenDrawer drawer;
    for (;;) {
        const std::size_t i = work.next.fetch_add(1);
        if (i >= work.todo->size()) return;
        readOne(work, (*work.todo)[i], bytes, drawer);
        work.done.fetch_add(1);
        if (callingThread && work.afterEach) work.afterEach();
    }
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Byte-identical files (same size, same XXH3) and faces of one family and style in different
// files.
void markDuplicates(std::vector<FileRecord>& records) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> firstOf;
    std::vector<bool> duplicate(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        FileRecord& record = records[i];
        if (!record.error.empty() || !record.hashed) continue;
        auto [at, added] = firstOf.try_emplace({record.size, record.hash}, i);
        if (added) continue;
        duplicate[i] = true;
        for (FaceRow& row : record.faces)
            row.duplicateOf = records[at->second].path;
    }
    std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> families;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (duplicate[i]) continue;
        for (std::size_t f = 0; f < records[i].faces.size(); ++f) {
            const FaceRow& row = records[i].faces[f];
            const std::string& family = !row.familyEn.empty()     ? row.familyEn
                                        : !row.familyZhCn.empty() ? row.familyZhCn
                                                                  : row.fullName;
            if (family.empty()) continue;
            families[lower(family) + '\x1f' + lower(row.style)].emplace_back(i, f);
        }
    }
    for (const auto& [key, faces] : families) {
        if (faces.size() < 2) continue;
        for (const auto& [i, f] : faces) {
            std::string others;
            std::size_t named = 0, unnamed = 0;
            for (const auto& [j, g] : faces) {
                if (j == i) continue;  // faces of one collection are not copies of each other
                if (named == kSameFamilyNamed) {
                    ++unnamed;
                    continue;
                }
                if (!others.empty()) others += " | ";
                others += records[j].path;
                if (records[j].faces.size() > 1) {
                    others += '#';
                    others += std::to_string(records[j].faces[g].face);
                }
                ++named;
            }
            if (unnamed > 0) others += " | 等另外 " + std::to_string(unnamed) + " 个";
            records[i].faces[f].sameFamilyAs = others;
        }
    }
    // A copy names the same family members as the file it copies.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!duplicate[i]) continue;
        const auto at = firstOf.find({records[i].size, records[i].hash});
        const FileRecord& original = records[at->second];
        for (std::size_t f = 0; f < records[i].faces.size() && f < original.faces.size(); ++f)
            records[i].faces[f].sameFamilyAs = original.faces[f].sameFamilyAs;
    }
}

std::string folderUrlOf(const std::string& root) {
    std::string path = root;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    if (path.back() != '/') path += '/';
    return "file://" + urlOfPath(path);
}

}  // namespace

std::expected<RunOutcome, std::string> runCatalogue(const RunSettings& settings) {
    auto absolute = platform::absolutePath(settings.folder);
    if (!absolute) return std::unexpected(absolute.error().text);
    const std::string root = platform::cleanPath(*absolute);
    auto kind = platform::fileKind(root, platform::Links::Follow);
    if (!kind || *kind != platform::FileKind::Directory)
        return std::unexpected("“" + settings.folder + "”不是文件夹。");
    const platform::StartFolder startFolder(root);

    const std::string defaultOut = platform::joinPath(root, kOutputName);
    std::string out = defaultOut;
    if (!settings.out.empty()) {
        auto outAbsolute = platform::absolutePath(settings.out);
        if (!outAbsolute) return std::unexpected(outAbsolute.error().text);
        out = platform::cleanPath(*outAbsolute);
    }
    if (auto outKind = platform::fileKind(out, platform::Links::DontFollow);
        outKind && *outKind != platform::FileKind::Directory)
        return std::unexpected("输出目录 " + out + " 已存在，但不是文件夹（或是链接），没有写入任何文件。");
    // Files of the user's at the names of the catalogue's own end the run before anything is
    // written.
    for (const std::string_view name : {std::string_view("fonts.csv"), std::string_view("index.html"), kCacheName})
        if (auto own = mayOverwrite(platform::joinPath(out, name)); !own)
            return std::unexpected(own.error());
    const std::string specimenFolder = platform::joinPath(out, kSpecimenFolder);
    if (auto made = platform::makeFolders(specimenFolder, platform::FolderAccess::AsUsual); !made)
        return std::unexpected("无法建立输出目录：" + made.error().text);
    // A link put where the specimens go would take them into another folder.
    if (auto specimenKind = platform::fileKind(specimenFolder, platform::Links::DontFollow);
        !specimenKind || *specimenKind != platform::FileKind::Directory)
        return std::unexpected("输出目录里的 " + specimenFolder + " 不是文件夹（或是链接），没有写入任何文件。");

    const std::vector<std::string> paths = collectCatalogPaths(root, out);
    const std::string cachePath = platform::joinPath(out, kCacheName);
    Cache cache;
    if (auto text = platform::readWholeFile(cachePath, kMaxFontFileBytes))
        cache = parseCache(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    std::set<std::string> specimensThere;
    if (auto listed = platform::listDirectory(specimenFolder))
        for (platform::DirectoryEntry& entry : *listed)
            specimensThere.insert(std::move(entry.name));

    std::vector<std::optional<platform::FileStamp>> stamps(paths.size());
    std::map<std::uint64_t, std::size_t> filesOfSize;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (auto stamp = platform::fileStamp(platform::joinPath(root, paths[i]))) {
            stamps[i] = *stamp;
            ++filesOfSize[stamp->size];
        }
    }
    std::vector<bool> sizeShared(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        sizeShared[i] = stamps[i] && filesOfSize[stamps[i]->size] > 1;

    std::vector<FileRecord> records(paths.size());
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        records[i].path = paths[i];
        const auto known = cache.find(paths[i]);
        if (known != cache.end()) {
            const auto& stamp = stamps[i];
            // A file that now has a size in common with another is hashed, if it was not.
            bool usable = stamp && stamp->size == known->second.size &&
                          stamp->modified == known->second.modified &&
                          (known->second.hashed || !sizeShared[i]);
            for (const FaceRow& row : known->second.faces)
                usable = usable && (row.specimen.empty() || specimensThere.contains(row.specimen));
            if (usable) {
                records[i] = std::move(known->second);
                continue;
            }
        }
        todo.push_back(i);
    }

    Work work;
    work.root = &root;
    work.todo = &todo;
    work.sizeShared = &sizeShared;
    work.records = &records;
    work.specimensThere = &specimensThere;
    work.specimenFolder = specimenFolder;
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(std::max(settings.workers, 1u), std::max<std::size_t>(todo.size(), 1)));
    // Long runs report their progress every two seconds, from the calling thread between the
    // files it reads itself: it works as one of the readers, so no processor waits.
    auto lastReport = platform::monotonicNow();
    work.afterEach = [&] {
        const auto now = platform::monotonicNow();
        if (now - lastReport < std::chrono::seconds(2) || !settings.write) return;
        lastReport = now;
        settings.write("已读取 " + std::to_string(work.done.load()) + " / " +
                       std::to_string(todo.size()) + " 个字体文件\n");
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back([&work] { workOn(work, false); });
    workOn(work, true);
    for (std::thread& worker : workers)
        worker.join();

    markDuplicates(records);

    PageLinks links;
    links.folderUrl = platform::nameKey(out) == platform::nameKey(defaultOut) ? "../" : folderUrlOf(root);
    links.hasPreview.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Only Typorin's own previews, of .ttf files.
        const std::string_view name = platform::lastElement(records[i].path);
        if (name.size() < 4 || lower(std::string(name.substr(name.size() - 4))) != ".ttf") continue;
        auto previewKind = platform::fileKind(platform::joinPath(root, records[i].path) + ".jpg",
                                              platform::Links::DontFollow);
        links.hasPreview[i] = previewKind && *previewKind == platform::FileKind::Other;
    }

    RunOutcome outcome;
    outcome.files = records.size();
    outcome.reread = todo.size();
    for (const FileRecord& record : records) {
        if (record.faces.empty())
            ++outcome.broken;
        else
            outcome.faces += record.faces.size();
    }
    const std::string csv = formatCsv(records);
    if (auto written = writeOutputFile(platform::joinPath(out, "fonts.csv"), bytesOf(csv)); !written)
        return std::unexpected(written.error());
    const std::string page = formatPage(records, links, std::string(platform::lastElement(root)));
    outcome.page = platform::joinPath(out, "index.html");
    if (auto written = writeOutputFile(outcome.page, bytesOf(page)); !written)
        return std::unexpected(written.error());
    // The cache last: a run stopped before this point is simply done again.
    if (auto written = writeOutputFile(cachePath, bytesOf(formatCache(records))); !written)
        return std::unexpected(written.error());
    return outcome;
}

}  // namespace catalog
