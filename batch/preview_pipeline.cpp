#include "batch/preview_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "batch/log.h"
#include "batch/naming.h"
#include "platform/clock.h"

namespace batch {

namespace {

// Font memory beyond twice the largest font, so that small fonts never wait for each other.
constexpr std::size_t kSpareBytes = 8u << 20;

}  // namespace

PreviewPipeline::PreviewPipeline(unsigned workers, OrderedOutput::Writer out,
                                 OrderedOutput::Writer err)
    : output_(std::move(out), std::move(err)),
      // Each worker busy with one font while the next font waits, read, for the first to finish.
      maxBuffersInUse_(std::size_t{workers} + 1) {
    hooks_ = PreviewHooks{
        [this](const std::string& path) { waitForWritersOf(path); },
        [this](std::size_t bytes) { return takeBuffer(bytes); },
        [this](platform::ByteBuffer buffer) { returnBuffer(std::move(buffer), readingCounted_); },
        [this] { stopWorkers(); },
    };
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers; with none, the calling thread draws each preview itself
        }
    }
}

PreviewPipeline::~PreviewPipeline() {
    stopWorkers();
}

void PreviewPipeline::handle(const std::string& fontname) {
    const std::size_t font = output_.open();
    ttfRename(fontname,
              NamingIo{[this, font](std::string_view t) { output_.write(font, Stream::Out, t); },
                       [this, font](std::string_view t) { output_.write(font, Stream::Err, t); },
                       [this, font](const std::string& path) { preview(path, font); }});
    output_.letGo(font);
}

PreviewIo PreviewPipeline::ioFor(std::size_t font) {
    return PreviewIo{
        [this, font](std::string_view line) { output_.write(font, Stream::Out, line); },
        // Stamped when it happens, as the log line of a preview made on this thread would be.
        [this, font](std::string_view text) {
            output_.write(font, Stream::Err, formatLogLine(platform::localNow(), text));
        },
    };
}

void PreviewPipeline::preview(const std::string& fontname, std::size_t font) {
    const PreviewIo io = ioFor(font);
    auto job = startPreview(fontname, io, hooks_);
    if (!job) return;
    if (workers_.empty()) {
        finishPreview(*job, io);
        job->file.reset();
        return returnBuffer(std::move(job->fontBytes), readingCounted_);
    }
    Queued queued{font, std::move(*job), readingCounted_, std::nullopt};
    if (queued.job.file) {
        if (auto identity = platform::fileIdentity(queued.job.jpgfile)) queued.writes = *identity;
    }
    output_.hold(font);
    {
        std::lock_guard lock(mutex_);
        if (queued.writes) beingWritten_.push_back(*queued.writes);
        ++unfinished_;
        queue_.push_back(std::move(queued));
    }
    workToDo_.notify_one();
}

void PreviewPipeline::work() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            workToDo_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        finishPreview(next.job, ioFor(next.font));
        finished(next);
    }
}

void PreviewPipeline::finished(Queued& done) {
    // Closed before anybody may touch the file again.
    done.job.file.reset();
    output_.letGo(done.font);
    returnBuffer(std::move(done.job.fontBytes), done.counted);
    std::lock_guard lock(mutex_);
    if (done.writes) {
        beingWritten_.erase(std::find(beingWritten_.begin(), beingWritten_.end(), *done.writes));
    }
    --unfinished_;
    jobDone_.notify_all();
}

void PreviewPipeline::waitForWritersOf(const std::string& path) {
    // A file that cannot be examined is none that a worker writes: those exist until written.
    auto identity = platform::fileIdentity(path);
    if (!identity) return;
    std::unique_lock lock(mutex_);
    while (std::find(beingWritten_.begin(), beingWritten_.end(), *identity) !=
           beingWritten_.end())
        helpOrWait(lock);
}

void PreviewPipeline::helpOrWait(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return jobDone_.wait(lock);
    // A preview waiting in the queue is drawn here rather than have this thread idle while a
    // processor may be free: the next font cannot be handled before a job is done anyway.
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    finishPreview(next.job, ioFor(next.font));
    finished(next);
    lock.lock();
}

platform::ByteBuffer PreviewPipeline::takeBuffer(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    largestFont_ = std::max(largestFont_, bytes);
    const std::size_t budget = 2 * largestFont_ + kSpareBytes;
    for (;;) {
        if (buffersInUse_ < maxBuffersInUse_) {
            // The smallest spare buffer that holds the font.
            auto fits = spare_.end();
            for (auto it = spare_.begin(); it != spare_.end(); ++it) {
                if (it->capacity() >= bytes &&
                    (fits == spare_.end() || it->capacity() < fits->capacity()))
                    fits = it;
            }
            if (fits != spare_.end()) {
                platform::ByteBuffer buffer = std::move(*fits);
                spare_.erase(fits);
                ++buffersInUse_;
                readingCounted_ = buffer.capacity();
                return buffer;
            }
            // The spare buffers are all too small: they are given back first, so that the
            // system can make the new buffer of their pages. Memory the process has never
            // touched costs far more than pages it gave back a moment ago.
            for (const platform::ByteBuffer& small : spare_)
                capacityHeld_ -= small.capacity();
            spare_.clear();
            if (capacityHeld_ + bytes <= budget) {
                platform::ByteBuffer buffer;
                buffer.reserve(bytes);
                capacityHeld_ += buffer.capacity();
                ++buffersInUse_;
                readingCounted_ = buffer.capacity();
                return buffer;
            }
        }
        helpOrWait(lock);
    }
}

void PreviewPipeline::returnBuffer(platform::ByteBuffer buffer, std::size_t counted) {
    std::lock_guard lock(mutex_);
    // A buffer may come back larger (a file that grew while read) or not at all (the
    // rasteriser kept it when it refused the font).
    capacityHeld_ = capacityHeld_ + buffer.capacity() - counted;
    --buffersInUse_;
    if (buffer.capacity() > 0) {
        // Kept at its size: the next font is read over the old bytes, not into cleared ones.
        spare_.push_back(std::move(buffer));
        if (spare_.size() > maxBuffersInUse_) {
            auto smallest = std::min_element(
                spare_.begin(), spare_.end(),
                [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
            capacityHeld_ -= smallest->capacity();
            spare_.erase(smallest);
        }
    }
    jobDone_.notify_all();
}

void PreviewPipeline::stopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

}  // namespace batch
