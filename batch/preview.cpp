#include "batch/preview.h"

#include <algorithm>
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
#include "platform/read_file.h"

namespace batch {

namespace {

constexpr int kCanvasSize = 900;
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

// The options are parsed at every preview; a fault or a help request ends the program here.
void parseOptionsOrEnd(const PreviewHooks& hooks) {
    ParseOutcome outcome = parseKeptCommandLine();
    if (outcome.message.empty() && !outcome.exitStatus) return;
    if (hooks.beforeExit) hooks.beforeExit();
    if (!outcome.message.empty()) platform::writeStderr(outcome.message);
    if (outcome.exitStatus) std::exit(*outcome.exitStatus);
}

// The whole font file into a buffer from the hooks; an error text to log when it cannot be.
std::expected<platform::ByteBuffer, std::string> readFont(const std::string& fontname,
                                                          const PreviewHooks& hooks) {
    hooks.beforeTouching(fontname);
    auto file = platform::openForReading(fontname);
    if (!file) return std::unexpected(file.error().text);
    std::size_t expected = 0;
    if (auto size = platform::fileSize(*file))
        expected = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kMaxFontFileBytes));
    // One byte more than the file holds tells its end from a file that has grown meanwhile.
    platform::ByteBuffer bytes = hooks.fontBuffer(expected + 1);
    if (auto read = platform::readWholeFile(*file, kMaxFontFileBytes, expected, bytes); !read) {
        hooks.giveBack(std::move(bytes));
        return std::unexpected(read.error().text);
    }
    return bytes;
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

// Writes the picture into the preview file and closes it. A picture that does not reach the
// file whole (a full disk, a quota, a size limit, a failure reported at the close) is reported,
// and the file is left empty like that of every other failed preview.
void writePicture(platform::File& file, const std::string& jpgfile, const image::Canvas& jpg,
                  const PreviewIo& io) {
    std::optional<platform::Error> failure;
    auto written = image::writePng(jpg, [&](std::span<const std::uint8_t> bytes) {
        if (auto put = platform::writeAll(file, bytes); !put) failure = put.error();
        return !failure;
    });
    if (!written && !failure)
        failure = platform::Error{"write " + jpgfile + ": " + written.error()};
    if (failure) {
        (void)platform::truncateToEmpty(file);
        platform::closeFile(file);
        return io.log(failure->text);
    }
    if (auto closed = platform::closeChecked(file); !closed) {
        // The file is closed already: empty it through its path.
        (void)platform::createOrEmpty(jpgfile);
        io.log(closed.error().text);
    }
}

const PreviewHooks kOneAtATime{
    [](const std::string&) {},
    [](std::size_t bytes) {
        platform::ByteBuffer buffer;
        buffer.reserve(bytes);
        return buffer;
    },
    [](platform::ByteBuffer) {},
    [] {},
};

}  // namespace

std::optional<PreviewJob> startPreview(const std::string& fontname, const PreviewIo& io,
                                       const PreviewHooks& hooks) {
    PreviewJob job;
    job.jpgfile = fontname + ".jpg";
    // The preview file exists, empty, from here on; it gets its content only at the end.
    hooks.beforeTouching(job.jpgfile);
    if (auto created = platform::createOrEmpty(job.jpgfile))
        job.file = std::move(*created);
    else
        io.writeOut(created.error().text + "\n");

    hooks.beforeTouching("badge.png");
    if (auto overlay = image::readOverlay("badge.png"))
        job.overlay = std::move(*overlay);
    else
        io.writeOut(overlay.error().text + "\n");

    parseOptionsOrEnd(hooks);
    job.settings = currentSettings();

    auto fontBytes = readFont(fontname, hooks);
    if (!fontBytes) {
        io.log(fontBytes.error());
        return std::nullopt;
    }
    job.fontBytes = std::move(*fontBytes);
    return job;
}

void finishPreview(PreviewJob& job, const PreviewIo& io) {
    // Each thread draws on one canvas from preview to preview: its pages stay in memory, and
    // the white fill below covers whatever the last preview left.
    thread_local image::Canvas jpg = image::makeCanvas(kCanvasSize, kCanvasSize);
    auto f = font::parseTrueType(std::move(job.fontBytes));
    if (!f) return io.log(f.error());

    image::fillSource(jpg, image::Rect{0, 0, kCanvasSize, kCanvasSize}, kBackground);
    auto drawn = drawLines(jpg, *f, job.settings);
    job.fontBytes = std::move(f->bytes);
    if (!drawn) return io.log(drawn.error());

    if (job.overlay) {
        const image::Image& img = *job.overlay;
        image::pasteSource(jpg,
                           image::Rect{kOverlayAt.x, kOverlayAt.y, kOverlayAt.x + img.width,
                                       kOverlayAt.y + img.height},
                           img, image::Point{0, 0});
    }
    if (job.file) writePicture(*job.file, job.jpgfile, jpg, io);
}

void SetFontJpg(const std::string& fontname, const PreviewIo& io) {
    if (auto job = startPreview(fontname, io, kOneAtATime)) finishPreview(*job, io);
}

void SetFontJpg(const std::string& fontname) {
    static const PreviewIo console{platform::writeStdout, logLine};
    SetFontJpg(fontname, console);
}

}  // namespace batch
