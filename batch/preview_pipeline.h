#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/ordered_output.h"
#include "batch/preview_steps.h"
#include "platform/file_identity.h"
#include "platform/pages.h"

namespace batch {

// Names and previews the fonts of one batch with the previews of consecutive fonts drawn,
// encoded and written side by side on worker threads. Everything that depends on the order of
// fonts stays on the calling thread, one font after the other: naming and renaming, creating or
// emptying the preview file, reading the overlay, parsing the options, reading the font. So the
// user sees what handling one font after the other gives: the same lines on both streams in the
// same order, the same files, the same bytes.
class PreviewPipeline {
  public:
    // `workers` threads draw the previews, or the calling thread when there are none; `out` and
    // `err` receive the console output in font order.
    PreviewPipeline(unsigned workers, OrderedOutput::Writer out, OrderedOutput::Writer err);
    // Waits for every preview, then ends the workers.
    ~PreviewPipeline();
    PreviewPipeline(const PreviewPipeline&) = delete;
    PreviewPipeline& operator=(const PreviewPipeline&) = delete;

    // ttfRename for the font at `fontname`, after the fonts handed in before it.
    void handle(const std::string& fontname);

  private:
    struct Queued {
        std::size_t font = 0;  // its number in the ordered output
        PreviewJob job;
        std::size_t counted = 0;  // the capacity of its font buffer, as the budget counts it
        std::optional<platform::FileIdentity> writes;
    };

    PreviewIo ioFor(std::size_t font);
    void preview(const std::string& fontname, std::size_t font);
    void work();
    void finished(Queued& done);
    void waitForWritersOf(const std::string& path);
    // Called by the handling thread with `lock` held when it must wait for a job to finish:
    // draws a queued preview itself, or waits for a job to finish.
    void helpOrWait(std::unique_lock<std::mutex>& lock);
    platform::ByteBuffer takeBuffer(std::size_t bytes);
    void returnBuffer(platform::ByteBuffer buffer, std::size_t counted);
    void stopWorkers();

    OrderedOutput output_;
    std::size_t maxBuffersInUse_;
    PreviewHooks hooks_;

    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::condition_variable jobDone_;
    std::deque<Queued> queue_;
    std::size_t unfinished_ = 0;  // jobs queued or being worked on
    std::vector<platform::FileIdentity> beingWritten_;
    bool stopping_ = false;

    // Font buffers: those in use (the font being read, the queued and the running jobs) and
    // spare ones kept for the next fonts. Their capacity together stays within twice the
    // largest font seen plus kSpareBytes.
    std::vector<platform::ByteBuffer> spare_;
    std::size_t buffersInUse_ = 0;
    std::size_t capacityHeld_ = 0;
    std::size_t largestFont_ = 0;
    std::size_t readingCounted_ = 0;  // the counted capacity of the buffer being read into

    std::vector<std::thread> workers_;
};

}  // namespace batch
