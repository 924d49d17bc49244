#include "journal/journal.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <span>
#include <tuple>
#include <utility>

#include "journal/time_stamp.h"
#include "platform/absolute_path.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/read_file.h"
#include "platform/state_folder.h"

namespace journal {

namespace {

constexpr std::string_view kSuffix = ".journal";

// Batches started by this process, for the journals' file names.
std::atomic<std::size_t> batchesStarted{0};

// A preview file larger than this that the batch empties is not fingerprinted (no picture of
// Typorin's comes near it): undo then keeps it, as it keeps one whose old content is gone.
constexpr std::size_t kMaxFingerprintedPreview = 16u << 20;

// A journal's name taken apart: what orders the batches.
struct NameKey {
    std::int64_t seconds = 0;  // since 1970 UTC
    std::uint64_t process = 0;
    std::uint64_t batch = 0;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int digitsValue(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> numberOf(std::string_view digits) {
    std::uint64_t value = 0;
    if (!allDigits(digits)) return std::nullopt;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (status != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<NameKey> keyOf(std::string_view name) {
    if (!name.ends_with(kSuffix)) return std::nullopt;
    name.remove_suffix(kSuffix.size());
    constexpr std::size_t kTimeSize = 15;  // YYYYMMDD-HHMMSS
    if (name.size() < kTimeSize + 4 || name[8] != '-' || !allDigits(name.substr(0, 8)) ||
        !allDigits(name.substr(9, 6)))
        return std::nullopt;
    const bool utc = name[kTimeSize] == 'Z';
    const std::size_t after = kTimeSize + (utc ? 1 : 0);
    if (name.size() < after + 4 || name[after] != '-') return std::nullopt;
    const std::string_view rest = name.substr(after + 1);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto process = numberOf(rest.substr(0, dash));
    const auto batch = numberOf(rest.substr(dash + 1));
    if (!process || !batch) return std::nullopt;
    const int year = digitsValue(name.substr(0, 4)), month = digitsValue(name.substr(4, 2)),
              day = digitsValue(name.substr(6, 2)), hour = digitsValue(name.substr(9, 2)),
              minute = digitsValue(name.substr(11, 2)), second = digitsValue(name.substr(13, 2));
    std::int64_t seconds = 0;
    if (utc) {
        seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                      86400 +
                  hour * 3600 + minute * 60 + second;
    } else {
        // An earlier version's name: the local time then, read in today's zone.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        seconds = static_cast<std::int64_t>(std::mktime(&local));
    }
    return NameKey{seconds, *process, *batch};
}

std::string hex(std::uint64_t value) {
    char digits[16];
    const auto [end, status] = std::to_chars(digits, digits + sizeof digits, value, 16);
    return std::string(digits, end);
}

// The lines at the start of the journal at `path` (up to 4 KiB), or at its end.
std::vector<std::string> linesAt(const std::string& path, bool atEnd) {
    auto file = platform::openForReading(path);
    if (!file) return {};
    auto size = platform::fileSize(*file);
    if (!size) return {};
    constexpr std::uint64_t kPiece = 4096;
    const std::uint64_t offset = atEnd && *size > kPiece ? *size - kPiece : 0;
    std::string bytes(static_cast<std::size_t>(std::min(*size, kPiece)), '\0');
    auto read = platform::readAt(
        *file, offset, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!read) return {};
    bytes.resize(*read);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t feed; (feed = bytes.find('\n', at)) != std::string::npos; at = feed + 1)
        lines.push_back(bytes.substr(at, feed - at));
    // A piece from the middle of the file starts within a line: that one is not whole.
    if (offset > 0 && !lines.empty()) lines.erase(lines.begin());
    return lines;
}

// Whether the batch of the journal at `path` is undone whole: typorin-undo's last record of a
// run says how many steps it left.
bool undoneWhole(const std::string& path) {
    const std::vector<std::string> lines = linesAt(path, true);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        auto record = decode(*line);
        if (!record) return false;
        if (std::holds_alternative<Number>(*record)) continue;
        if (const auto* run = std::get_if<UndoRun>(&*record)) return run->left == 0;
        return std::holds_alternative<Undone>(*record);
    }
    return false;
}

// The batch of the journal at `path` as the user knows it: when it started and its folder.
std::string batchNamed(const std::string& path, const std::string& name) {
    const std::vector<std::string> lines = linesAt(path, false);
    if (lines.size() >= 2) {
        if (auto record = decode(lines[1])) {
            if (const auto* start = std::get_if<Start>(&*record))
                return " " + start->time + " 开始处理 " + start->folder + " 的批次";
        }
    }
    return "批次 " + name + " ";
}

// Removes the old previews kept for a journal that is gone, and then their folder: only the
// files named as the batch names them, "<XXH64 hex>-<size>", so that nothing else put there is
// lost.
void removeKeptPreviews(const std::string& folder) {
    auto entries = platform::listDirectory(folder);
    if (!entries) return;
    for (const platform::DirectoryEntry& entry : *entries) {
        const std::string& name = entry.name;
        const std::size_t dash = name.find('-');
        const bool named = dash >= 1 && dash <= 16 && dash + 1 < name.size() &&
                           name.find_first_not_of("0123456789abcdef") == dash &&
                           name.find_first_not_of("0123456789", dash + 1) == std::string::npos;
        const std::string path = platform::joinPath(folder, name);
        if (named && platform::fileKind(path, platform::Links::DontFollow) ==
                         platform::FileKind::Other)
            (void)platform::removeFile(path);
    }
    (void)platform::removeEmptyFolder(folder);
}

// Removes the journals that are kept no longer (see `keptJournals`), never `own`. A journal that
// another batch removes meanwhile, or that cannot be removed, is no reason to stop this batch.
void prune(const std::string& journals, const std::string& own, std::int64_t nowUtc,
           const std::function<void(std::string_view)>& say) {
    auto entries = platform::listDirectory(journals);
    if (!entries) return;
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (platform::DirectoryEntry& entry : *entries)
        names.push_back(std::move(entry.name));
    const std::vector<std::string> newestFirst = journalsNewestFirst(names);
    std::vector<std::uint64_t> sizes(newestFirst.size(), 0);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        if (auto stamp = platform::fileStamp(platform::joinPath(journals, newestFirst[i])))
            sizes[i] = stamp->size;
        total += sizes[i];
    }
    std::vector<bool> gone(newestFirst.size(), false);
    const auto remove = [&](std::size_t i, std::string_view why) {
        const std::string path = platform::joinPath(journals, newestFirst[i]);
        const std::string batch = why.empty() ? std::string() : batchNamed(path, newestFirst[i]);
        gone[i] = true;
        if (!platform::removeFile(path)) return;
        removeKeptPreviews(keptFolderOf(path));
        total -= sizes[i];
        if (!why.empty())
            say("已删除" + batch + "的日志（" + std::string(why) +
                "）；这个批次没有撤销，以后不能再撤销。\n");
    };
    for (std::size_t i = keptJournals; i < newestFirst.size(); ++i) {
        if (newestFirst[i] == own) continue;
        const auto key = keyOf(newestFirst[i]);
        if (undoneWhole(platform::joinPath(journals, newestFirst[i])))
            remove(i, {});
        else if (key && key->seconds < nowUtc - keptDays * 86400)
            remove(i, "保存已超过 " + std::to_string(keptDays) + " 天");
    }
    // Then, while they are too large together, the oldest.
    for (std::size_t i = newestFirst.size(); total > keptTotalBytes && i-- > keptJournals;) {
        if (newestFirst[i] != own && !gone[i])
            remove(i, "日志合计超过 " + std::to_string(keptTotalBytes >> 30) + " GB");
    }
}

}  // namespace

std::expected<std::string, platform::Error> journalFolder() {
    auto state = platform::programStateFolder();
    if (!state) return std::unexpected(state.error());
    const std::string folder = platform::joinPath(*state, "journal");
    if (auto made = platform::makeFolders(folder); !made) return std::unexpected(made.error());
    return folder;
}

std::string journalFileName(const platform::LocalTime& time, unsigned long process,
                            std::size_t batch) {
    char stamp[64];
    const int length = std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02dZ-", time.year,
                                     time.month, time.day, time.hour, time.minute, time.second);
    return std::string(stamp, length > 0 ? static_cast<std::size_t>(length) : 0) +
           std::to_string(process) + "-" + std::to_string(batch) + std::string(kSuffix);
}

std::vector<std::string> journalsNewestFirst(const std::vector<std::string>& names) {
    std::vector<std::pair<NameKey, const std::string*>> journals;
    for (const std::string& name : names) {
        if (auto key = keyOf(name)) journals.emplace_back(*key, &name);
    }
    std::sort(journals.begin(), journals.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.seconds, a.first.process, a.first.batch) >
               std::tie(b.first.seconds, b.first.process, b.first.batch);
    });
    std::vector<std::string> sorted;
    sorted.reserve(journals.size());
    for (const auto& journal : journals)
        sorted.push_back(*journal.second);
    return sorted;
}

std::string folderIdOf(const std::string& path) {
    auto identity = platform::fileIdentity(path);
    if (!identity) return {};
    std::string id = hex(identity->volume) + ':' + hex(identity->file);
    if (identity->fileHigh != 0) id += ':' + hex(identity->fileHigh);
    return id;
}

FileMark markOf(const platform::FileStamp& stamp) {
    // A 128-bit file number (ReFS) takes a third part, so that it never equals a 64-bit one.
    std::string id = hex(stamp.device);
    id += ':';
    id += hex(stamp.file);
    if (stamp.fileHigh != 0) {
        id += ':';
        id += hex(stamp.fileHigh);
    }
    return FileMark{std::move(id), stamp.size, stamp.modified};
}

std::expected<std::unique_ptr<Journal>, platform::Error> Journal::start(
    const std::string& journals, const std::string& folder,
    const std::function<void(std::string_view)>& say) {
    const platform::LocalTime now = platform::localNow();
    const std::int64_t utcSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
    auto absolute = platform::absolutePath(folder);
    if (!absolute) return std::unexpected(absolute.error());
    const std::string first =
        std::string(header) + "\n" +
        encode(Start{formatTimeStamp(now), *absolute, TYPORIN_VERSION}) +
        encode(Origin{utcSeconds, folderIdOf(*absolute)});
    const std::int64_t days = (utcSeconds >= 0 ? utcSeconds : utcSeconds - 86399) / 86400;
    const std::int64_t inDay = utcSeconds - days * 86400;
    platform::LocalTime utc{};
    {
        // The civil date of `days` (the inverse of daysFromCivil).
        const std::int64_t z = days + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const auto doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        utc.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
        utc.month = static_cast<int>(m);
        utc.day = static_cast<int>(d);
        utc.hour = static_cast<int>(inDay / 3600);
        utc.minute = static_cast<int>(inDay / 60 % 60);
        utc.second = static_cast<int>(inDay % 60);
    }

    // A name taken already (the same process id in the same second, from an earlier run) makes
    // way for the next number.
    std::expected<platform::File, platform::Error> file;
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = journalFileName(utc, platform::currentProcessId(), ++batchesStarted);
        file = platform::createForAppending(platform::joinPath(journals, name));
        if (file || !platform::isAlreadyExistsError(file.error())) break;
    }
    if (!file) return std::unexpected(file.error());
    const auto bytes = std::as_bytes(std::span(first));
    if (auto written = platform::writeAll(
            *file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        !written) {
        const std::string path = file->path;
        platform::closeFile(*file);
        (void)platform::removeFile(path);  // a journal without its start is no journal
        return std::unexpected(written.error());
    }
    prune(journals, name, utcSeconds,
          say ? say : std::function<void(std::string_view)>(platform::writeStderr));
    auto journal = std::make_unique<Journal>(std::move(*file));
    journal->bytes_ = first.size();
    journal->stem_ = name.substr(0, name.size() - kSuffix.size());
    // Held until the batch ends, and dropped by the system should its process die: undo leaves
    // the batch alone meanwhile. Without locks (some network shares) the batch goes on.
    if (auto lock = platform::openForLocking(journal->file_.path)) {
        if (auto taken = platform::tryLock(*lock, platform::LockSlot::Batch); taken && *taken)
            journal->lock_ = std::move(*lock);
    }
    return journal;
}

std::string keptFolderOf(const std::string& journalPath) {
    std::string_view path = journalPath;
    if (path.ends_with(kSuffix)) path.remove_suffix(kSuffix.size());
    return std::string(path) + ".kept";
}

std::string keptNameOf(const Fingerprint& content) {
    return hex(content.hash) + "-" + std::to_string(content.size);
}

bool Journal::failed() {
    std::lock_guard lock(mutex_);
    return failed_;
}

bool Journal::firstRenameRefused() {
    std::lock_guard lock(mutex_);
    return !std::exchange(refusalSaid_, true);
}

std::string Journal::temporaryName() {
    return "~typorin-" + stem_ + "-" + std::to_string(++temporaries_) + ".tmp";
}

bool Journal::keep(std::span<const std::uint8_t> bytes, const Fingerprint& content) {
    if (bytes.size() > maxKeptPreviewBytes) return false;
    {
        std::lock_guard lock(mutex_);
        if (failed_ || keptBytes_ + bytes.size() > maxKeptBatchBytes) return false;
        keptBytes_ += bytes.size();
    }
    const std::string folder = keptFolderOf(file_.path);
    if (!platform::makeFolders(folder)) return false;
    // Named by its content: the same old picture at two paths is kept once, and undo checks
    // the copy's bytes against the journal's fingerprint before it puts them back.
    const std::string kept = platform::joinPath(folder, keptNameOf(content));
    auto file = platform::createForAppending(kept);
    if (!file) return platform::isAlreadyExistsError(file.error());
    if (!platform::writeAll(*file, bytes) || !platform::closeChecked(*file)) {
        platform::closeFile(*file);
        (void)platform::removeFile(kept);
        return false;
    }
    return true;
}

std::optional<platform::Error> Journal::renaming(const std::string& from, const std::string& to,
                                                 const platform::FileStamp& font) {
    auto absoluteFrom = platform::absolutePath(from);
    if (!absoluteFrom) return fail(absoluteFrom.error());
    auto absoluteTo = platform::absolutePath(to);
    if (!absoluteTo) return fail(absoluteTo.error());
    {
        std::lock_guard lock(mutex_);
        renamedTo_.insert(*absoluteTo);
    }
    return append(Rename{std::move(*absoluteFrom), std::move(*absoluteTo), markOf(font)});
}

std::optional<platform::Error> Journal::previewOpening(const std::string& path, bool existed) {
    auto absolute = platform::absolutePath(path);
    if (!absolute) return fail(absolute.error());
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = openedPreviews_.insert(*absolute).second;
    }
    // Only the content before the batch's first touch is worth keeping: a later opening finds
    // the batch's own picture. A file that cannot be read keeps no fingerprint.
    std::optional<Fingerprint> before;
    if (existed && first) {
        if (auto bytes = platform::readWholeFile(path, kMaxFingerprintedPreview)) {
            before = fingerprintOf(*bytes);
            // Kept before the record that names the file, and so before the file is emptied.
            (void)keep(*bytes, *before);
        }
    }
    return append(PreviewOpened{std::move(*absolute), existed, before});
}

std::optional<platform::Error> Journal::previewWritten(const std::string& path,
                                                       const platform::FileStamp& picture,
                                                       std::optional<Fingerprint> content) {
    auto absolute = platform::absolutePath(path);
    if (!absolute) return fail(absolute.error());
    return append(PreviewWritten{std::move(*absolute), markOf(picture), content});
}

std::optional<platform::Error> Journal::fontRead(const std::string& path,
                                                 std::span<const std::uint8_t> bytes) {
    auto absolute = platform::absolutePath(path);
    if (!absolute) return fail(absolute.error());
    {
        std::lock_guard lock(mutex_);
        if (renamedTo_.erase(*absolute) == 0) return std::nullopt;
    }
    return append(FontContent{std::move(*absolute), fontFingerprintOf(bytes)});
}

std::optional<platform::Error> Journal::end() {
    auto failed = append(End{formatTimeStamp(platform::localNow())});
    std::lock_guard lock(mutex_);
    platform::closeFile(file_);
    failed_ = true;
    return failed;
}

std::optional<platform::Error> Journal::append(const Record& record) {
    const std::string line = encode(record);
    std::lock_guard lock(mutex_);
    if (failed_) return std::nullopt;
    // What undo could not read is not written: a line or a journal past the reader's bounds.
    if (line.size() > maxLineBytes + 1 || bytes_ + line.size() > maxBatchBytes) {
        failed_ = true;
        platform::closeFile(file_);
        return platform::Error{"write " + file_.path + ": " +
                               (line.size() > maxLineBytes + 1
                                    ? "a record longer than " + std::to_string(maxLineBytes) +
                                          " bytes"
                                    : "the journal would pass " + std::to_string(maxBatchBytes) +
                                          " bytes")};
    }
    bytes_ += line.size();
    // One write of the whole line at the file's end; the lock keeps even the rest of a write cut
    // short (a full disk) from landing between another thread's.
    const auto bytes = std::as_bytes(std::span(line));
    if (auto written = platform::writeAll(
            file_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        !written) {
        failed_ = true;
        platform::closeFile(file_);
        return written.error();
    }
    return std::nullopt;
}

std::optional<platform::Error> Journal::fail(platform::Error error) {
    std::lock_guard lock(mutex_);
    if (failed_) return std::nullopt;
    failed_ = true;
    platform::closeFile(file_);
    return error;
}

std::string failureLine(const platform::Error& error) {
    return "Failed to write journal: " + error.text + "; this folder's changes cannot be undone\n";
}

}  // namespace journal
