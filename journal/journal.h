#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "journal/journal_format.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_stamp.h"

namespace journal {

// The folder of the journals in the user's state folder, created for the user alone when
// missing.
std::expected<std::string, platform::Error> journalFolder();

// How long journals are kept. A journal stays until its batch is undone whole; beyond the
// newest `keptJournals`, a journal whose batch is undone goes, and one whose batch is not undone
// goes only when its batch started more than `keptDays` days ago or, the oldest first, while the
// journals together take more than `keptTotalBytes`: each of these is said, so that no batch
// becomes impossible to undo without a word.
inline constexpr std::size_t keptJournals = 100;
inline constexpr std::int64_t keptDays = 365;
inline constexpr std::uint64_t keptTotalBytes = std::uint64_t{1} << 30;

// The old content of a preview file that a batch empties is kept beside its journal, in the
// folder "<journal name without .journal>.kept", as the file "<XXH64 hex>-<size>": up to this
// many bytes a file, and this many for the whole batch. Beyond them the content is not kept
// (undo can then only tell that it was lost).
inline constexpr std::uint64_t maxKeptPreviewBytes = 16u << 20;
inline constexpr std::uint64_t maxKeptBatchBytes = 256u << 20;

// The folder of the kept previews of the journal at `journalPath`, and the file name within it
// of the content `content`.
std::string keptFolderOf(const std::string& journalPath);
std::string keptNameOf(const Fingerprint& content);

// The file name of the journal of a batch started at `utc` (the time in UTC) by process
// `process`, its `batch`th batch: "<YYYYMMDD-HHMMSS>Z-<process>-<batch>.journal". Earlier
// versions named journals by the local time, without the "Z".
std::string journalFileName(const platform::LocalTime& utc, unsigned long process,
                            std::size_t batch);

// Of `names`, those of journal files, newest batch first: by the start time that the name holds
// (UTC; a name without "Z" holds a local time, taken in the current time zone), then the process
// and the batch number. Other names are left out.
std::vector<std::string> journalsNewestFirst(const std::vector<std::string>& names);

// The identity of the folder at `path` as the journal records it, "<volume hex>:<file number
// hex>[:<high half hex>]"; empty when the system would not tell.
std::string folderIdOf(const std::string& path);

// The identity, size and modification time recorded for a file with this stamp; the identity is
// "<volume or device hex>:<file number hex>", and ":<high half hex>" after it for a 128-bit file
// number.
FileMark markOf(const platform::FileStamp& stamp);

// The journal of one batch, open for appending. Records may come from any thread; each is one
// write. Nothing is flushed to disk: a killed process loses nothing it recorded, a power cut may.
class Journal {
  public:
    // Starts the journal of a batch over `folder` in `journals`: a new file holding the header
    // and the start record (the local time, `folder` made absolute, the program's version).
    // Then removes the journals that are kept no longer (see `keptJournals`), this one kept
    // whatever its name; a line for each batch not undone whose journal goes is given to `say`
    // (standard error when empty).
    static std::expected<std::unique_ptr<Journal>, platform::Error> start(
        const std::string& journals, const std::string& folder,
        const std::function<void(std::string_view)>& say = {});

    // Each records what the batch is about to do or has done; paths are recorded absolute. The
    // first failure is given back, once: the journal then records nothing more.
    std::optional<platform::Error> renaming(const std::string& from, const std::string& to,
                                            const platform::FileStamp& font);
    // `existed`: a file lies at `path`; its content is read and fingerprinted the first time
    // this batch opens the path, before the batch empties it.
    std::optional<platform::Error> previewOpening(const std::string& path, bool existed);
    std::optional<platform::Error> previewWritten(const std::string& path,
                                                  const platform::FileStamp& picture,
                                                  std::optional<Fingerprint> content = {});
    // The font at `path` as read whole for its preview: its fingerprint is recorded for a font
    // this batch renamed to `path`, the first time it is read there; other fonts cost nothing.
    std::optional<platform::Error> fontRead(const std::string& path,
                                            std::span<const std::uint8_t> bytes);
    // The end record; the journal is closed.
    std::optional<platform::Error> end();

    // Gives the journal up for `error`: it is given back when it is the first failure.
    std::optional<platform::Error> fail(platform::Error error);

    const std::string& path() const { return file_.path; }

    // Whether the journal has stopped taking records (a failure, or its end): then the batch
    // renames nothing more, since undo could not put it back.
    bool failed();
    // True the first time it is asked after the journal failed: the line that says the fonts
    // keep their names is said once.
    bool firstRenameRefused();

    // The name of a new temporary file, for a preview being written beside the preview's path:
    // "~typorin-<journal name without .journal>-<n>.tmp", unique to this batch. A batch that is
    // killed may leave one in a folder; undo of this batch can tell it by its name.
    std::string temporaryName();

    // Whether the journal is locked as a running batch's (see platform::tryLock): undo leaves a
    // locked batch alone. False where the file system has no locks.
    bool locked() const { return lock_.handle != -1; }

    explicit Journal(platform::File file) : file_(std::move(file)) {}

  private:
    std::optional<platform::Error> append(const Record& record);
    // Keeps `bytes`, the content of a preview file the batch is about to empty, beside the
    // journal, within the bounds; says whether it was kept whole.
    bool keep(std::span<const std::uint8_t> bytes, const Fingerprint& content);

    std::mutex mutex_;
    platform::File file_;
    platform::File lock_;  // holds LockSlot::Batch while the batch runs
    std::string stem_;     // the journal's file name without ".journal"
    std::atomic<std::size_t> temporaries_{0};
    std::uint64_t keptBytes_ = 0;  // under mutex_
    std::uint64_t bytes_ = 0;  // written to file_, under mutex_
    bool failed_ = false;
    bool refusalSaid_ = false;
    std::unordered_set<std::string> renamedTo_;       // absolute paths, under mutex_
    std::unordered_set<std::string> openedPreviews_;  // absolute paths, under mutex_
};

// The line on standard error when the journal of a batch cannot be made or written: the batch
// goes on, and its changes to this folder cannot be undone.
std::string failureLine(const platform::Error& error);

// Records through `journal` when there is one; a failure is written with `writeErr`.
template <typename Recording>
void record(Journal* journal, const Recording& recording,
            const std::function<void(std::string_view)>& writeErr) {
    if (journal == nullptr) return;
    if (std::optional<platform::Error> failed = recording(*journal)) writeErr(failureLine(*failed));
}

}  // namespace journal
