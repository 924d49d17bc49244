#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal.h"
#include "batch/ordered_output.h"
#include "batch/preview_steps.h"
#include "platform/file_identity.h"
#include "platform/byte_buffer.h"

namespace batch {

// Names and previews the fonts of one batch with the previews of consecutive fonts drawn,
// encoded and written side by side on worker threads. Everything that depends on the order of
// fonts stays on the calling thread, one font after the other: naming and renaming, creating or
// emptying the preview file, reading the overlay, parsing the options, opening the font. The
// worker reads the font through the file opened in order, so a later rename cannot change what
// it reads. A font waits before it reads a file that an earlier preview still writes. A preview
// file that an earlier preview still writes (two fonts of one family name) is emptied by the
// later preview's worker once the earlier is done, and the console lines of the later font's
// first steps are held back behind that. So the user sees what handling one font after the
// other gives: the same lines on both streams in the same order, the same files, the same
// bytes.
class PreviewPipeline {
  public:
    // `workers` threads draw the previews, or the calling thread when there are none; `out` and
    // `err` receive the console output in font order. `journal`, when there is one, records
    // every rename and preview file, from this thread and the workers.
    PreviewPipeline(unsigned workers, OrderedOutput::Writer out, OrderedOutput::Writer err,
                    journal::Journal* journal = nullptr);
    // Waits for every preview, then ends the workers.
    ~PreviewPipeline();
    PreviewPipeline(const PreviewPipeline&) = delete;
    PreviewPipeline& operator=(const PreviewPipeline&) = delete;

    // ttfRename for the font at `fontname`, after the fonts handed in before it.
    void handle(const std::string& fontname);

  private:
    // A file that a handed-in preview still reads, or writes.
    struct Use {
        platform::FileIdentity file;
        bool writes = false;
    };
    struct Queued {
        std::size_t font = 0;  // its number in the ordered output
        PreviewJob job;
        std::vector<Use> uses;
    };
    // The files of a preview handed in and not finished, in the order they were handed in.
    struct Active {
        std::size_t font = 0;
        std::vector<Use> uses;
    };

    PreviewIo ioFor(std::size_t font);
    void preview(const std::string& fontname, std::size_t font,
                 const std::optional<platform::FileStamp>& known);
    void work();
    // The first queued preview that may start: one that empties its file itself only once no
    // earlier preview uses that file. queue_.end() when there is none.
    std::deque<Queued>::iterator nextReady();
    void finished(const Queued& done);
    bool used(const platform::FileIdentity& file, bool byWriters) const;
    void waitForWritersOf(const std::string& path);
    // The same for an open file; true when it waited.
    bool waitForWritersOf(const platform::FileIdentity& file);
    bool emptyLater(const std::string& path);
    void waitForUsersOf(const std::string& path);
    platform::ByteBuffer takeBuffer(std::size_t bytes);
    void returnBuffer(platform::ByteBuffer buffer, std::size_t counted);
    void stopWorkers();

    OrderedOutput output_;
    journal::Journal* journal_;
    std::size_t maxQueued_;
    PreviewHooks hooks_;

    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::condition_variable jobDone_;
    std::deque<Queued> queue_;
    std::vector<Active> active_;
    bool stopping_ = false;

    // Font buffers: those being read into and drawn from, one for each preview being drawn, and
    // spare ones kept for the next fonts. Their capacity together stays within twice the
    // largest font seen plus kSpareBytes.
    std::vector<platform::ByteBuffer> spare_;
    std::size_t capacityHeld_ = 0;
    std::size_t largestFont_ = 0;

    std::vector<std::thread> workers_;
    // What this thread draws with when there are no workers; made at its first preview.
    std::unique_ptr<PreviewWorkspace> ownWorkspace_;
};

}  // namespace batch
