#include "batch/preview.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "batch/log.h"
#include "batch/options.h"
#include "batch/preview_steps.h"
#include "batch/preview_text.h"
#include "font/context.h"
#include "font/metrics.h"
#include "font/truetype.h"
#include "image/image.h"
#include "image/overlay.h"
#include "image/png_write.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/read_file.h"

namespace batch {

namespace {

constexpr int kCanvasSize = kPreviewSize;
constexpr int kLeftMargin = 20;  // pixels
constexpr int kTopOffset = 30;   // pixels
constexpr image::Point kOverlayAt{700, 280};
constexpr image::Colour kForeground{0, 0, 0, 255};
constexpr image::Colour kBackground{255, 255, 255, 255};

// A font file is read whole to be drawn; beyond this size it is taken for something else.
constexpr std::size_t kMaxFontFileBytes = std::size_t{1} << 30;

PreviewSettings currentSettings() {
    return PreviewSettings{text, textsize, dpi, size, spacing, hinting == "full"};
}

// Creates or empties the preview file; its error line goes to standard output.
void createPreviewFile(PreviewJob& job, const PreviewIo& io) {
    if (auto created = platform::createOrEmpty(job.jpgfile))
        job.file = std::move(*created);
    else
        io.writeOut(created.error().text + "\n");
}

// The creation that the hooks put off, and the output held back behind it.
void createHeldPreviewFile(PreviewJob& job, const PreviewIo& io) {
    if (!job.createLater) return;
    job.createLater = false;
    createPreviewFile(job, io);
    if (!job.heldOut.empty()) io.writeOut(job.heldOut);
    job.heldOut.clear();
}

// The options are parsed at every preview; a fault or a help request ends the program here,
// after every earlier preview and this one's own first step.
void parseOptionsOrEnd(PreviewJob& job, const PreviewIo& io, const PreviewHooks& hooks) {
    ParseOutcome outcome = parseKeptCommandLine();
    if (outcome.message.empty() && !outcome.exitStatus) return;
    if (hooks.beforeExit) hooks.beforeExit();
    createHeldPreviewFile(job, io);
    if (!outcome.message.empty()) platform::writeStderr(outcome.message);
    if (outcome.exitStatus) std::exit(*outcome.exitStatus);
}

// Opens the font file; the error text to log when it cannot be. What the file holds is read
// through the open file later, so a file renamed into its place meanwhile (by the naming of a
// later font) cannot change it.
// The file is opened before the wait for earlier previews that write it: what it is then comes
// from the open file (or from the naming, which had it open), not from its path again.
std::expected<void, std::string> openFont(const std::string& fontname, const PreviewHooks& hooks,
                                          PreviewJob& job,
                                          const std::optional<platform::FileStamp>& known) {
    auto file = platform::openForReading(fontname);
    if (!file) {
        hooks.beforeReading(fontname);
        return std::unexpected(file.error().text);
    }
    std::optional<platform::FileStamp> stamp = known;
    if (!stamp) {
        if (auto taken = platform::fileStamp(*file)) stamp = *taken;
    }
    job.fontSize = 0;
    if (stamp) {
        job.fontSize =
            static_cast<std::size_t>(std::min<std::uint64_t>(stamp->size, kMaxFontFileBytes));
        job.fontIdentity = platform::fileIdentity(*file, *stamp);
        // Should it have had to wait, the size is still a good guess: the read goes on to the end.
        hooks.beforeReadingFile(*job.fontIdentity);
    } else {
        hooks.beforeReading(fontname);
    }
    job.fontFile = std::move(*file);
    return {};
}

// Reads the overlay from the open "badge.png", once earlier previews that write it are done.
void readBadge(PreviewJob& job, const platform::File& badge, const PreviewHooks& hooks) {
    auto stamp = platform::fileStamp(badge);
    if (!stamp) {
        hooks.beforeReading(badge.path);
    } else if (hooks.beforeReadingFile(platform::fileIdentity(badge, *stamp))) {
        stamp = platform::fileStamp(badge);  // written meanwhile
    }
    if (auto overlay = image::readOverlay(badge, stamp ? &*stamp : nullptr))
        job.overlay = std::move(*overlay);
}

// The whole font file into `bytes`, and the file closed; the error text to log when it cannot
// be read.
std::expected<void, std::string> readFont(PreviewJob& job, platform::ByteBuffer& bytes,
                                          const PreviewIo& io) {
    if (!job.fontFile) return {};
    auto read = platform::readWholeFile(*job.fontFile, kMaxFontFileBytes, job.fontSize, bytes);
    const std::string path = std::move(job.fontFile->path);
    job.fontFile.reset();
    if (!read) return std::unexpected(read.error().text);
    // The font's bytes are in hand: their fingerprint lets undo recognise the renamed font on
    // file systems that change its number or time.
    journal::record(
        io.journal,
        [&](journal::Journal& j) {
            return j.fontRead(path, std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        },
        io.writeErr);
    return {};
}

// Draws the lines of the preview text table onto `jpg`; the rasteriser's text when a glyph
// cannot be drawn.
std::expected<void, std::string> drawLines(image::Canvas& jpg, const font::TrueTypeFont& f,
                                           const PreviewSettings& settings) {
    font::Context c;
    font::setDpi(c, settings.dpi);
    font::setFont(c, f);
    font::setClip(c, font::ClipRect{0, 0, kCanvasSize, kCanvasSize});
    font::setDestination(c, [&jpg](std::span<const font::CoverageSpan> spans) {
        for (const font::CoverageSpan& span : spans)
            image::runOver(jpg, span.x, span.y, span.length, kForeground, span.coverage);
    });
    font::setHinting(c, settings.fullHinting);

    // The first baseline lies the whole pixels of `size` below the top offset.
    const std::int64_t firstLine =
        kTopOffset + (std::int64_t{font::fixed(settings.size, settings.dpi)} >> 6);
    font::Pen pt{std::int64_t{kLeftMargin} * 64, firstLine * 64};
    const std::int64_t pitch = font::fixed(settings.size * settings.spacing, settings.dpi);
    for (std::size_t s = 0; s < settings.lines.size(); ++s) {
        font::setFontSize(c, settings.sizes[s]);
        pt.y += pitch;
        pt.x = std::int64_t{kLeftMargin} * 64;
        if (auto drawn = font::drawString(c, settings.lines[s], pt); !drawn)
            return std::unexpected(drawn.error());
    }
    return {};
}

// Writes the picture into `file`, its bytes going to `content` too where one is given; what
// failed, named by the preview's path.
std::optional<platform::Error> pictureInto(platform::File& file, const std::string& jpgfile,
                                           const image::Canvas& jpg, image::PngWorkspace& png,
                                           journal::Fingerprinter* content) {
    std::optional<platform::Error> failure;
    auto written = image::writePng(
        jpg,
        [&](std::span<const std::uint8_t> bytes) {
            if (content) content->add(bytes);
            if (auto put = platform::writeAll(file, bytes); !put) failure = put.error();
            return !failure;
        },
        png);
    if (!written && !failure)
        failure = platform::Error{"write " + jpgfile + ": " + written.error()};
    return failure;
}

// Writes the picture into the open preview file itself and closes it; a picture that does not
// reach it whole is reported and the file left empty.
void writeInPlace(platform::File& file, const std::string& jpgfile, const image::Canvas& jpg,
                  image::PngWorkspace& png, const PreviewIo& io) {
    if (const auto failure = pictureInto(file, jpgfile, jpg, png, nullptr)) {
        (void)platform::truncateToEmpty(file);
        platform::closeFile(file);
        return io.log(failure->text);
    }
    if (auto closed = platform::closeChecked(file); !closed) return io.log(closed.error().text);
}

// Process-wide numbers for the temporary files of previews made without a journal.
std::atomic<std::size_t> temporariesWithoutJournal{0};

// The temporary file beside `jpgfile` that its picture is written into: in the same folder, so
// that moving it into place is one rename; its name short, so that it fits wherever the
// preview's own name does.
std::string temporaryFor(const std::string& jpgfile, const PreviewIo& io) {
    const std::string name =
        io.journal ? io.journal->temporaryName()
                   : "~typorin-" + std::to_string(platform::currentProcessId()) + "-" +
                         std::to_string(++temporariesWithoutJournal) + ".tmp";
    return std::string(platform::folderOf(jpgfile)) + name;
}

// Writes the picture into a temporary file beside the preview file, records it, and moves it
// into place: the preview's path holds the empty file of the preview's first step until then,
// never a part of a picture, whenever the batch is stopped. A picture that does not reach its
// file whole (a full disk, a quota, a size limit, a failure reported at the close) is reported,
// and the preview file is left empty like that of every other failed preview.
void writePicture(platform::File& file, const std::string& jpgfile, const image::Canvas& jpg,
                  image::PngWorkspace& png, const PreviewIo& io) {
    // What is no file of the batch's own (a FIFO that stood at the path) is written as it always
    // was, never replaced.
    if (!platform::isRegularFile(file)) return writeInPlace(file, jpgfile, jpg, png, io);
    // The empty file is replaced, not written: Windows replaces no file that is open.
    platform::closeFile(file);
    const std::string temporary = temporaryFor(jpgfile, io);
    // Errors name the preview's path, as they did when the picture was written there directly.
    const auto named = [&](std::string text) {
        if (const std::size_t at = text.find(temporary); at != std::string::npos)
            text.replace(at, temporary.size(), jpgfile);
        return text;
    };
    auto out = platform::createOrEmpty(temporary);
    if (!out) return io.log(named(out.error().text));
    out->path = jpgfile;
    // The bytes as they go out, for the journal: what undo later recognises the picture by.
    journal::Fingerprinter content;
    std::optional<platform::Error> failure =
        pictureInto(*out, jpgfile, jpg, png, io.journal ? &content : nullptr);
    if (!failure) {
        if (auto closed = platform::closeChecked(*out); !closed) failure = closed.error();
    }
    platform::closeFile(*out);
    if (failure) {
        (void)platform::removeFile(temporary);
        return io.log(named(failure->text));
    }
    // Recorded before the picture is moved into place, with the stamp and content that the move
    // keeps; taken once the file is closed: Windows may set the time of the last write only then.
    bool recorded = true;
    journal::record(
        io.journal,
        [&](journal::Journal& j) -> std::optional<platform::Error> {
            auto stamp = platform::fileStamp(temporary);
            auto failed = stamp ? j.previewWritten(jpgfile, *stamp, content.result())
                                : j.fail(stamp.error());
            recorded = !failed && !j.failed();
            return failed;
        },
        io.writeErr);
    if (!recorded) {
        // Undo could not recognise the picture: the preview file stays empty.
        (void)platform::removeFile(temporary);
        return;
    }
    if (auto moved = platform::replaceFile(temporary, jpgfile); !moved) {
        (void)platform::removeFile(temporary);
        return io.log(moved.error().text);
    }
}

const PreviewHooks kOneAtATime{
    [](const std::string&) {},
    [](const platform::FileIdentity&) { return false; },
    [](const std::string&) { return false; },
    [](const std::string&) {},
    [](std::size_t bytes) {
        platform::ByteBuffer buffer;
        buffer.reserve(bytes);
        return buffer;
    },
    [](platform::ByteBuffer, std::size_t) {},
    [] {},
};

// finishPreview with the font read into `bytes`; what is left of them stays there.
void drawAndWrite(PreviewJob& job, platform::ByteBuffer& bytes, const PreviewIo& io,
                  PreviewWorkspace& workspace) {
    createHeldPreviewFile(job, io);
    if (auto read = readFont(job, bytes, io); !read) return io.log(read.error());
    // The workspace's canvas, kept from preview to preview: the white fill below covers
    // whatever the last preview left.
    image::Canvas& jpg = workspace.canvas;
    auto f = font::parseTrueType(std::move(bytes));
    if (!f) return io.log(f.error());

    image::fillSource(jpg, image::Rect{0, 0, kCanvasSize, kCanvasSize}, kBackground);
    auto drawn = drawLines(jpg, *f, job.settings);
    bytes = std::move(f->bytes);
    if (!drawn) return io.log(drawn.error());

    if (job.overlay) {
        const image::Image& img = *job.overlay;
        image::pasteSource(jpg,
                           image::Rect{kOverlayAt.x, kOverlayAt.y, kOverlayAt.x + img.width,
                                       kOverlayAt.y + img.height},
                           img, image::Point{0, 0});
    }
    if (job.file) writePicture(*job.file, job.jpgfile, jpg, workspace.png, io);
}

}  // namespace

std::optional<PreviewJob> startPreview(const std::string& fontname, const PreviewIo& io,
                                       const PreviewHooks& hooks,
                                       const std::optional<platform::FileStamp>& font) {
    PreviewJob job;
    job.jpgfile = fontname + ".jpg";
    // Recorded before the file is created or emptied, here or by finishPreview: whether it is
    // the batch's own. What cannot be examined cannot be created either.
    // A preview file found missing here is none that an earlier preview writes: the hooks need
    // not look for it again.
    const auto kind = platform::fileKind(job.jpgfile, platform::Links::DontFollow);
    // What a link leads to may lie anywhere, outside the batch's folder too: it is left alone.
    if (kind && *kind == platform::FileKind::Link) {
        io.writeOut("未写预览图 " + job.jpgfile + "：这里是一个链接，Typorin 不经过链接写文件\n");
        return std::nullopt;
    }
    const bool missing = !kind && platform::isNotFoundError(kind.error());
    // A name too long for the file system names no file that could be made: nothing to record.
    if (kind || !platform::isNameTooLongError(kind.error())) {
        journal::record(
            io.journal,
            [&](journal::Journal& j) { return j.previewOpening(job.jpgfile, kind.has_value()); },
            io.writeErr);
    }
    // The preview file exists, empty, from here on; it gets its content only at the end. Where
    // an earlier preview is still being written into it, it is emptied after that, and the
    // lines of the steps up to then follow its own.
    job.createLater = !missing && hooks.emptyLater(job.jpgfile);
    if (!job.createLater) createPreviewFile(job, io);
    const auto writeOut = [&](const std::string& line) {
        if (job.createLater)
            job.heldOut += line;
        else
            io.writeOut(line);
    };

    // Opened at every preview, so that a badge that is gone or closed to us is reported each time.
    // Where the working folder has none, the one beside the program (a program started by a drop
    // or from a shortcut may have another working folder); when neither can be had, the working
    // folder's failure is the one told.
    auto badge = platform::openForReading("badge.png");
    if (!badge && platform::isNotFoundError(badge.error())) {
        if (const std::optional<std::string> folder = platform::programFolder()) {
            auto beside = platform::openForReading(platform::joinPath(*folder, "badge.png"));
            if (beside) badge = std::move(beside);
        }
    }
    if (badge) {
        readBadge(job, *badge, hooks);
    } else {
        hooks.beforeReading("badge.png");
        writeOut(badge.error().text + "\n");
    }

    parseOptionsOrEnd(job, io, hooks);
    job.settings = currentSettings();

    if (auto opened = openFont(fontname, hooks, job, font); !opened) {
        // Nothing is left to draw, but a preview file to empty and lines to let out.
        if (job.createLater) hooks.beforeEmptying(job.jpgfile);
        createHeldPreviewFile(job, io);
        io.log(opened.error());
        return std::nullopt;
    }
    return job;
}

void finishPreview(PreviewJob& job, const PreviewIo& io, const PreviewHooks& hooks,
                   PreviewWorkspace& workspace) {
    // One byte more than the file held tells its end from a file that has grown meanwhile.
    platform::ByteBuffer bytes = hooks.fontBuffer(job.fontSize + 1);
    const std::size_t handedOut = bytes.capacity();
    drawAndWrite(job, bytes, io, workspace);
    job.file.reset();
    job.fontFile.reset();
    hooks.giveBack(std::move(bytes), handedOut);
}

void SetFontJpg(const std::string& fontname, const PreviewIo& io) {
    if (auto job = startPreview(fontname, io, kOneAtATime)) {
        PreviewWorkspace workspace;
        finishPreview(*job, io, kOneAtATime, workspace);
    }
}

void SetFontJpg(const std::string& fontname) {
    static const PreviewIo console{platform::writeStdout, logLine};
    SetFontJpg(fontname, console);
}

}  // namespace batch
