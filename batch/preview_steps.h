#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/preview.h"
#include "image/image.h"
#include "platform/file.h"
#include "platform/pages.h"

namespace batch {

// What a preview is drawn with: the preview text table and the options as they were when it
// started, so that the next font's name and the next parsing leave a picture being drawn alone.
struct PreviewSettings {
    std::array<std::string, 8> lines;
    std::array<double, 9> sizes{};
    double dpi = 72;
    double size = 60;
    double spacing = 1.5;
    bool fullHinting = false;
};

// A preview whose steps that depend on the order of fonts are done: its file created or
// emptied, the overlay read, the options parsed, the font file read. What is left (drawing,
// encoding, writing) touches no file but its own.
struct PreviewJob {
    std::string jpgfile;
    std::optional<platform::File> file;  // none when it could not be created or emptied
    std::optional<image::Image> overlay;
    platform::ByteBuffer fontBytes;
    PreviewSettings settings;
};

// How the first half of a preview meets whoever runs the second halves side by side.
struct PreviewHooks {
    // Called with a path before the preview empties or reads the file there.
    std::function<void(const std::string& path)> beforeTouching;
    // A buffer able to hold `bytes` bytes, for the font file, which is read over whatever it
    // holds; may wait for memory.
    std::function<platform::ByteBuffer(std::size_t bytes)> fontBuffer;
    // Takes back a buffer that no preview needs any more.
    std::function<void(platform::ByteBuffer)> giveBack;
    // Runs when a fault in the options is about to end the program, before its message: all
    // output due by then must be out.
    std::function<void()> beforeExit;
};

// Steps 1 to 7 of SetFontJpg: nullopt when the preview ends there, its failure reported.
std::optional<PreviewJob> startPreview(const std::string& fontname, const PreviewIo& io,
                                       const PreviewHooks& hooks);

// The rest of SetFontJpg: the font parsed and drawn, the overlay pasted, the picture written and
// the file closed. A picture that cannot be written whole is reported and its file left empty.
// The font's bytes stay in `job.fontBytes` for the next font, unless the rasteriser refused them.
void finishPreview(PreviewJob& job, const PreviewIo& io);

}  // namespace batch
