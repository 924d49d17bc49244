#include "batch/preview_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "batch/log.h"
#include "batch/naming.h"
#include "platform/clock.h"

namespace batch {

namespace {

// Font memory beyond twice the largest font, so that small fonts never wait for each other and
// two large ones are drawn side by side: holding a second large font back until the first is
// done saves some 15 MB at the peak on a real collection but costs more than a tenth of its
// time.
constexpr std::size_t kSpareBytes = 8u << 20;

}  // namespace

PreviewPipeline::PreviewPipeline(unsigned workers, OrderedOutput::Writer out,
                                 OrderedOutput::Writer err, journal::Journal* journal)
    : output_(std::move(out), std::move(err)),
      journal_(journal),
      // Enough fonts waiting that a worker finds one that may start while another waits for an
      // earlier preview of its file. A waiting font holds its open files and its settings, not
      // its bytes: those are read by the worker that draws it.
      maxQueued_(2 * std::size_t{workers} + 2) {
    hooks_ = PreviewHooks{
        [this](const std::string& path) { waitForWritersOf(path); },
        [this](const platform::FileIdentity& file) { return waitForWritersOf(file); },
        [this](const std::string& path) { return emptyLater(path); },
        [this](const std::string& path) { waitForUsersOf(path); },
        [this](std::size_t bytes) { return takeBuffer(bytes); },
        [this](platform::ByteBuffer buffer, std::size_t counted) {
            returnBuffer(std::move(buffer), counted);
        },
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
                       [this, font](const std::string& path,
                                    const std::optional<platform::FileStamp>& known) {
                           preview(path, font, known);
                       },
                       journal_});
    output_.letGo(font);
}

PreviewIo PreviewPipeline::ioFor(std::size_t font) {
    return PreviewIo{
        [this, font](std::string_view line) { output_.write(font, Stream::Out, line); },
        // Stamped when it happens, as the log line of a preview made on this thread would be.
        [this, font](std::string_view text) {
            output_.write(font, Stream::Err, formatLogLine(platform::localNow(), text));
        },
        journal_,
        [this, font](std::string_view text) { output_.write(font, Stream::Err, text); },
    };
}

void PreviewPipeline::preview(const std::string& fontname, std::size_t font,
                              const std::optional<platform::FileStamp>& known) {
    const PreviewIo io = ioFor(font);
    auto job = startPreview(fontname, io, hooks_, known);
    if (!job) return;
    if (workers_.empty()) {
        if (!ownWorkspace_) ownWorkspace_ = std::make_unique<PreviewWorkspace>();
        return finishPreview(*job, io, hooks_, *ownWorkspace_);
    }

    Queued queued{font, std::move(*job), {}};
    // The files as they are open, not looked up again; a preview file still to be emptied by
    // the worker exists (an earlier preview writes it), so its path leads to it.
    if (queued.job.file) {
        if (auto writes = platform::fileIdentity(*queued.job.file))
            queued.uses.push_back(Use{*writes, true});
    } else if (queued.job.createLater) {
        if (auto writes = platform::fileIdentity(queued.job.jpgfile))
            queued.uses.push_back(Use{*writes, true});
    }
    if (queued.job.fontIdentity) {
        queued.uses.push_back(Use{*queued.job.fontIdentity, false});
    } else if (queued.job.fontFile) {
        if (auto reads = platform::fileIdentity(*queued.job.fontFile))
            queued.uses.push_back(Use{*reads, false});
    }
    output_.hold(font);
    {
        std::unique_lock lock(mutex_);
        jobDone_.wait(lock, [this] { return queue_.size() < maxQueued_; });
        active_.push_back(Active{font, queued.uses});
        queue_.push_back(std::move(queued));
    }
    workToDo_.notify_all();
}

std::deque<PreviewPipeline::Queued>::iterator PreviewPipeline::nextReady() {
    return std::find_if(queue_.begin(), queue_.end(), [this](const Queued& queued) {
        if (!queued.job.createLater) return true;
        // Every earlier preview that uses the file must be done: they come first in active_.
        for (const Active& earlier : active_) {
            if (earlier.font == queued.font) return true;
            for (const Use& use : earlier.uses) {
                for (const Use& own : queued.uses) {
                    if (own.writes && own.file == use.file) return false;
                }
            }
        }
        return true;
    });
}

void PreviewPipeline::work() {
    PreviewWorkspace workspace;
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            auto ready = queue_.end();
            workToDo_.wait(lock, [&] {
                ready = nextReady();
                return ready != queue_.end() || (stopping_ && queue_.empty());
            });
            if (ready == queue_.end()) return;
            next = std::move(*ready);
            queue_.erase(ready);
        }
        jobDone_.notify_all();  // room in the queue
        finishPreview(next.job, ioFor(next.font), hooks_, workspace);
        finished(next);
    }
}

void PreviewPipeline::finished(const Queued& done) {
    output_.letGo(done.font);
    {
        std::lock_guard lock(mutex_);
        active_.erase(std::find_if(active_.begin(), active_.end(),
                                   [&](const Active& a) { return a.font == done.font; }));
    }
    jobDone_.notify_all();
    workToDo_.notify_all();  // a preview waiting for this one's file may start
}

bool PreviewPipeline::used(const platform::FileIdentity& file, bool byWriters) const {
    return std::any_of(active_.begin(), active_.end(), [&](const Active& a) {
        return std::any_of(a.uses.begin(), a.uses.end(), [&](const Use& use) {
            return use.file == file && (use.writes || !byWriters);
        });
    });
}

void PreviewPipeline::waitForWritersOf(const std::string& path) {
    if (workers_.empty()) return;  // previews are done one by one: none is ever waited for
    // A file that cannot be examined is none that a worker uses: those exist until the worker
    // is done with them, since they are open.
    auto identity = platform::fileIdentity(path);
    if (!identity) return;
    waitForWritersOf(*identity);
}

bool PreviewPipeline::waitForWritersOf(const platform::FileIdentity& file) {
    if (workers_.empty()) return false;
    std::unique_lock lock(mutex_);
    if (!used(file, true)) return false;
    jobDone_.wait(lock, [&] { return !used(file, true); });
    return true;
}

bool PreviewPipeline::emptyLater(const std::string& path) {
    if (workers_.empty()) return false;
    auto identity = platform::fileIdentity(path);
    if (!identity) return false;
    std::unique_lock lock(mutex_);
    // Only where earlier previews do no more than write the file can a worker empty it after
    // them; a file that one of them reads (a font linked to a preview file) is waited for here.
    const bool readByOne = std::any_of(active_.begin(), active_.end(), [&](const Active& a) {
        return std::any_of(a.uses.begin(), a.uses.end(),
                           [&](const Use& use) { return use.file == *identity && !use.writes; });
    });
    if (!readByOne) return used(*identity, true);
    jobDone_.wait(lock, [&] { return !used(*identity, false); });
    return false;
}

void PreviewPipeline::waitForUsersOf(const std::string& path) {
    if (workers_.empty()) return;
    auto identity = platform::fileIdentity(path);
    if (!identity) return;
    std::unique_lock lock(mutex_);
    jobDone_.wait(lock, [&] { return !used(*identity, false); });
}

platform::ByteBuffer PreviewPipeline::takeBuffer(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    largestFont_ = std::max(largestFont_, bytes);
    const std::size_t budget = 2 * largestFont_ + kSpareBytes;
    for (;;) {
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
            return buffer;
        }
        // None holds the font: the largest spare grows to hold it, keeping the pages it has
        // touched, since memory the process has never touched costs far more than memory it
        // has. The smaller spares are given up first when the budget asks for it.
        const auto largest = [this] {
            return std::max_element(spare_.begin(), spare_.end(), [](const auto& a, const auto& b) {
                return a.capacity() < b.capacity();
            });
        };
        const auto grownHeld = [&] {
            const std::size_t reused = spare_.empty() ? 0 : largest()->capacity();
            return capacityHeld_ - reused + bytes;
        };
        if (grownHeld() > budget && spare_.size() > 1) {
            platform::ByteBuffer kept = std::move(*largest());
            for (const platform::ByteBuffer& small : spare_)
                capacityHeld_ -= small.capacity();
            spare_.clear();
            spare_.push_back(std::move(kept));
        }
        // A thread waits here only while other previews are being drawn: they give their
        // buffers back without waiting for anything.
        if (grownHeld() <= budget) {
            platform::ByteBuffer buffer;
            if (!spare_.empty()) {
                const auto reused = largest();
                buffer = std::move(*reused);
                spare_.erase(reused);
            }
            capacityHeld_ -= buffer.capacity();
            buffer.clear();
            buffer.reserve(bytes);
            capacityHeld_ += buffer.capacity();
            return buffer;
        }
        jobDone_.wait(lock);
    }
}

void PreviewPipeline::returnBuffer(platform::ByteBuffer buffer, std::size_t counted) {
    {
        std::lock_guard lock(mutex_);
        // A buffer may come back larger (a file that grew while read) or not at all (the
        // rasteriser kept it when it refused the font).
        capacityHeld_ = capacityHeld_ + buffer.capacity() - counted;
        if (buffer.capacity() > 0) {
            // Kept at its size: the next font is read over the old bytes, not into cleared ones.
            spare_.push_back(std::move(buffer));
            // One for each thread that draws: the workers, or this thread without them.
            if (spare_.size() > std::max<std::size_t>(workers_.size(), 1)) {
                auto smallest = std::min_element(
                    spare_.begin(), spare_.end(),
                    [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
                capacityHeld_ -= smallest->capacity();
                spare_.erase(smallest);
            }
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
