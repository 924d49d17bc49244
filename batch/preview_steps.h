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
#include "image/png_write.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/file_stamp.h"
#include "platform/byte_buffer.h"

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

// The preview's width and height in pixels.
inline constexpr int kPreviewSize = 900;

// A preview whose steps that depend on the order of fonts are done: its file created or
// emptied, the overlay read, the options parsed, the font file opened. What is left (reading
// the open font file, drawing, encoding, writing) touches no file but its own and the font.
struct PreviewJob {
    std::string jpgfile;
    std::optional<platform::File> file;  // none when it could not be created or emptied
    // The file is created or emptied by finishPreview, once earlier previews written into it are
    // done; `heldOut` is the standard output of the first steps, which follows that of creating.
    bool createLater = false;
    std::string heldOut;
    std::optional<image::Image> overlay;
    std::optional<platform::File> fontFile;  // open until the font is read
    std::size_t fontSize = 0;                // its size when it was opened
    // Which file it is, where that is known already (none: ask the open file).
    std::optional<platform::FileIdentity> fontIdentity;
    PreviewSettings settings;
};

// What a thread draws and encodes previews with, kept from one preview to the next: the canvas
// and the PNG writer's workspace, megabytes that would otherwise come fresh for each preview.
// Each thread that draws has its own.
struct PreviewWorkspace {
    image::Canvas canvas = image::makeCanvas(kPreviewSize, kPreviewSize);
    image::PngWorkspace png;
};

// How the first half of a preview meets whoever runs the second halves side by side.
struct PreviewHooks {
    // Called with a path before the preview reads the file there.
    std::function<void(const std::string& path)> beforeReading;
    // The same for a file open already, known by its identity: true when it had to wait, so
    // that what was asked of the file before may have changed.
    std::function<bool(const platform::FileIdentity& file)> beforeReadingFile;
    // Called with the preview file's path before it is emptied: true when it must be emptied
    // later, by finishPreview, since earlier previews still write into it.
    std::function<bool(const std::string& path)> emptyLater;
    // Called with the preview file's path before it is emptied after all, when emptyLater said
    // it would be emptied later but the preview ends before finishPreview.
    std::function<void(const std::string& path)> beforeEmptying;
    // A buffer able to hold `bytes` bytes, for the font file, which is read over whatever it
    // holds; may wait for memory.
    std::function<platform::ByteBuffer(std::size_t bytes)> fontBuffer;
    // Takes back a buffer from fontBuffer once the preview is done with it, with the capacity
    // it had when it was handed out (the rasteriser may have kept it: then it comes back empty).
    std::function<void(platform::ByteBuffer buffer, std::size_t handedOut)> giveBack;
    // Runs when a fault in the options is about to end the program, before its message: all
    // output due by then must be out.
    std::function<void()> beforeExit;
};

// Steps 1 to 7 of SetFontJpg, the font's file opened but not yet read: nullopt when the preview
// ends there, its failure reported.
// `font`, when given, is the stamp of the file at `fontname`, taken by the naming a moment ago.
std::optional<PreviewJob> startPreview(const std::string& fontname, const PreviewIo& io,
                                       const PreviewHooks& hooks,
                                       const std::optional<platform::FileStamp>& font = {});

// The rest of SetFontJpg: the font read into a buffer from the hooks, parsed and drawn, the
// overlay pasted, the picture written and the files closed. A picture that cannot be written
// whole is reported and its file left empty.
void finishPreview(PreviewJob& job, const PreviewIo& io, const PreviewHooks& hooks,
                   PreviewWorkspace& workspace);

}  // namespace batch
