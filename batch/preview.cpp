#include "batch/preview.h"

#include <cstdint>
#include <optional>

#include "batch/log.h"
#include "batch/options.h"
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

}  // namespace

void SetFontJpg(const std::string& fontname, const PreviewIo& io) {
    const std::string jpgfile = fontname + ".jpg";
    // The preview file exists, empty, from here on; it gets its content only at the end.
    std::optional<platform::File> file;
    if (auto created = platform::createOrEmpty(jpgfile))
        file = std::move(*created);
    else
        io.writeOut(created.error().text + "\n");

    std::optional<image::Image> img;
    if (auto overlay = image::readOverlay("badge.png"))
        img = std::move(*overlay);
    else
        io.writeOut(overlay.error().text + "\n");

    image::Canvas jpg = image::makeCanvas(kCanvasSize, kCanvasSize);

    parseCommandLine();

    auto fontBytes = platform::readWholeFile(fontname, kMaxFontFileBytes);
    if (!fontBytes) return io.log(fontBytes.error().error.text);
    auto f = font::parseTrueType(std::move(*fontBytes));
    if (!f) return io.log(f.error());

    const image::Rect whole{0, 0, kCanvasSize, kCanvasSize};
    image::fillSource(jpg, whole, kBackground);

    font::Context c;
    font::setDpi(c, dpi);
    font::setFont(c, *f);
    font::setClip(c, font::ClipRect{0, 0, kCanvasSize, kCanvasSize});
    font::setDestination(c, [&jpg](std::span<const font::CoverageSpan> spans) {
        for (const font::CoverageSpan& span : spans)
            image::runOver(jpg, span.x, span.y, span.length, kForeground, span.coverage);
    });
    font::setHinting(c, hinting == "full");

    // The first baseline lies the whole pixels of `size` below the top offset.
    const std::int64_t firstLine = kTopOffset + (std::int64_t{font::fixed(size, dpi)} >> 6);
    font::Pen pt{std::int64_t{kLeftMargin} * 64, firstLine * 64};
    const std::int64_t pitch = font::fixed(size * spacing, dpi);
    for (std::size_t s = 0; s < text.size(); ++s) {
        font::setFontSize(c, textsize[s]);
        pt.y += pitch;
        pt.x = std::int64_t{kLeftMargin} * 64;
        if (auto drawn = font::drawString(c, text[s], pt); !drawn) return io.log(drawn.error());
    }

    if (img) {
        image::pasteSource(jpg,
                           image::Rect{kOverlayAt.x, kOverlayAt.y, kOverlayAt.x + img->width,
                                       kOverlayAt.y + img->height},
                           *img, image::Point{0, 0});
    }

    if (file) {
        // A failed write leaves an incomplete preview; nobody would act on it.
        bool writing = true;
        (void)image::writePng(jpg, [&](std::span<const std::uint8_t> bytes) {
            writing = writing && platform::writeAll(*file, bytes).has_value();
            return writing;
        });
    }
}

void SetFontJpg(const std::string& fontname) {
    static const PreviewIo console{platform::writeStdout, logLine};
    SetFontJpg(fontname, console);
}

}  // namespace batch
