// Time to make one whole preview (SetFontJpg) of a real font, and of each of its steps on their
// own: reading the font file, parsing it, reading and scaling the overlay, drawing the lines,
// and writing the PNG file. Each font is copied into a folder of its own, with the repository's
// badge.png beside it, which becomes the working directory while the benchmarks run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/preview.h"
#include "batch/preview_pipeline.h"
#include "batch/preview_text.h"
#include "font/context.h"
#include "font/truetype.h"
#include "image/image.h"
#include "image/overlay.h"
#include "image/png_write.h"
#include "platform/byte_buffer.h"
#include "platform/file.h"
#include "platform/read_file.h"

namespace {

namespace fs = std::filesystem;

struct RealFont {
    const char* file;  // in the system's font folders
    const char* name;  // the name the naming step gives it and draws as line 0
};

const RealFont kDejaVu{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"};
const RealFont kWenKai{"/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", "霞鹜文楷"};
const RealFont kSungti{"/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", "文鼎ＰＬ简报宋"};

constexpr std::size_t kMaxFontBytes = std::size_t{1} << 30;

// The folder the program started in: the paths above and the source folder's are taken from
// there, also on Windows, where "/usr/..." lies on the current folder's drive.
const fs::path startFolder = fs::current_path();

fs::path fromStart(const char* path) {
    return startFolder / path;
}

// The folder that every benchmark works in, made once and removed at the end.
const fs::path& workFolder() {
    static const fs::path folder = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0;; ++attempt) {
            const fs::path made = fs::temp_directory_path() /
                                  ("typorin-bench-" + std::to_string(now) + "-" +
                                   std::to_string(attempt));
            if (fs::create_directory(made)) {
                fs::copy_file(fromStart(TYPORIN_SOURCE_DIR "/badge.png"), made / "badge.png");
                fs::current_path(made);
                return made;
            }
        }
    }();
    return folder;
}

// The font copied into the work folder under its new name, with line 0 of the preview text
// table set as the naming step sets it; gives the copy's path.
// Paths are UTF-8, as the program's own are, also where the system's code page is another.
std::string prepare(const RealFont& font) {
    const std::string name = std::string(font.name) + ".ttf";
    const fs::path copy =
        workFolder() / std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size());
    if (!fs::exists(copy)) fs::copy_file(fromStart(font.file), copy);
    batch::text[0] = font.name;
    batch::textsize[0] = batch::text[0].size() > 24 ? 60 : 120;
    const std::u8string path = copy.u8string();
    return std::string(reinterpret_cast<const char*>(path.data()), path.size());
}

// One font as the batch handles it on one processor: named (it has its name already), then its
// preview made with the canvas and compressor kept from the font before.
void WholePreview(benchmark::State& state, const RealFont& realFont) {
    const std::string path = prepare(realFont);
    batch::PreviewPipeline batch(0, [](std::string_view) {}, [](std::string_view) {});
    for (auto _ : state)
        batch.handle(path);
    const std::string jpg = path + ".jpg";
    state.counters["preview_bytes"] = static_cast<double>(
        fs::file_size(std::u8string(reinterpret_cast<const char8_t*>(jpg.data()), jpg.size())));
}

void ReadFontFile(benchmark::State& state, const RealFont& realFont) {
    const std::string path = prepare(realFont);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto read = platform::readWholeFile(path, kMaxFontBytes);
        bytes = read ? read->size() : 0;
        benchmark::DoNotOptimize(read);
    }
    state.counters["font_bytes"] = static_cast<double>(bytes);
}

// The font read as the batch reads it: through a file opened for it, into a buffer kept from
// read to read, so that only the opening and the copy of the bytes are timed.
void ReadFontFileKept(benchmark::State& state, const RealFont& realFont) {
    const std::string path = prepare(realFont);
    platform::ByteBuffer bytes;
    for (auto _ : state) {
        auto file = platform::openForReading(path);
        if (!file) throw std::runtime_error(file.error().text);
        if (auto read = platform::readWholeFile(*file, kMaxFontBytes, bytes); !read)
            throw std::runtime_error(read.error().text);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["font_bytes"] = static_cast<double>(bytes.size());
}

platform::ByteBuffer fontBytes(const std::string& path) {
    auto read = platform::readWholeFile(path, kMaxFontBytes);
    if (!read) throw std::runtime_error(read.error().error.text);
    return platform::ByteBuffer(read->begin(), read->end());
}

void ParseFont(benchmark::State& state, const RealFont& realFont) {
    const platform::ByteBuffer bytes = fontBytes(prepare(realFont));
    for (auto _ : state) {
        state.PauseTiming();
        platform::ByteBuffer copy = bytes;
        state.ResumeTiming();
        benchmark::DoNotOptimize(font::parseTrueType(std::move(copy)));
    }
}

// The badge as every preview after the first reads it: unchanged, so its scaled picture is
// kept from the last time.
void ReadOverlay(benchmark::State& state) {
    workFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(image::readOverlay("badge.png"));
}

// The badge read, decoded and scaled afresh each time: two copies of it take turns, so that
// what was kept never matches.
void ReadChangedOverlay(benchmark::State& state) {
    const fs::path copy = workFolder() / "badge-copy.png";
    if (!fs::exists(copy)) fs::copy_file(workFolder() / "badge.png", copy);
    bool turn = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image::readOverlay(turn ? "badge.png" : "badge-copy.png"));
        turn = !turn;
    }
}

// The canvas as the preview draws it with the default options, before the overlay.
void drawLines(image::Canvas& canvas, const font::TrueTypeFont& f) {
    image::fillSource(canvas, {0, 0, 900, 900}, {255, 255, 255, 255});
    font::Context c;
    font::setDpi(c, 72);
    font::setFont(c, f);
    font::setClip(c, font::ClipRect{0, 0, 900, 900});
    font::setDestination(c, [&canvas](std::span<const font::CoverageSpan> spans) {
        for (const font::CoverageSpan& span : spans)
            image::runOver(canvas, span.x, span.y, span.length, {0, 0, 0, 255}, span.coverage);
    });
    font::setHinting(c, false);
    font::Pen pt{20 * 64, 90 * 64};
    for (std::size_t s = 0; s < batch::text.size(); ++s) {
        font::setFontSize(c, batch::textsize[s]);
        pt.y += 90 * 64;
        pt.x = 20 * 64;
        if (auto drawn = font::drawString(c, batch::text[s], pt); !drawn)
            throw std::runtime_error(drawn.error());
    }
}

void DrawLines(benchmark::State& state, const RealFont& realFont) {
    auto f = font::parseTrueType(fontBytes(prepare(realFont)));
    if (!f) throw std::runtime_error(f.error());
    for (auto _ : state) {
        image::Canvas canvas = image::makeCanvas(900, 900);
        drawLines(canvas, *f);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}

// The same with the canvas kept from one drawing to the next, as each worker of the batch keeps it.
void DrawLinesKept(benchmark::State& state, const RealFont& realFont) {
    auto f = font::parseTrueType(fontBytes(prepare(realFont)));
    if (!f) throw std::runtime_error(f.error());
    image::Canvas canvas = image::makeCanvas(900, 900);
    for (auto _ : state) {
        drawLines(canvas, *f);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}

void WritePng(benchmark::State& state, const RealFont& realFont) {
    auto f = font::parseTrueType(fontBytes(prepare(realFont)));
    if (!f) throw std::runtime_error(f.error());
    image::Canvas canvas = image::makeCanvas(900, 900);
    drawLines(canvas, *f);
    auto overlay = image::readOverlay("badge.png");
    if (!overlay || !*overlay) throw std::runtime_error("cannot read badge.png");
    image::pasteSource(canvas, {700, 280, 850, 430}, **overlay, {0, 0});
    std::size_t written = 0;
    image::PngWorkspace workspace;
    for (auto _ : state) {
        written = 0;
        auto result = image::writePng(
            canvas,
            [&](std::span<const std::uint8_t> bytes) {
                written += bytes.size();
                return true;
            },
            workspace);
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_bytes"] = static_cast<double>(written);
}

BENCHMARK_CAPTURE(WholePreview, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholePreview, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholePreview, ARPLSungtiL, kSungti)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFontFile, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFontFile, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFontFileKept, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFontFileKept, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFont, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFont, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadChangedOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawLines, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawLines, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawLinesKept, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawLinesKept, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WritePng, DejaVuSans, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WritePng, LXGWWenKai, kWenKai)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    batch::registerOptions();
    const char* programOnly[] = {"typorin"};
    batch::keepCommandLine(1, programOnly);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(workFolder());
    return 0;
}
