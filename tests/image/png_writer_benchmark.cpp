// Time to encode one preview picture, next to its compressor alone (and zlib, the one it
// replaced) on the same filtered bytes, so that the cost of the filter choice and the chunking
// shows. A path given after the benchmark's own flags receives the encoded picture, for a look
// at what was measured.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/overlay.h"
#include "image/png_write.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";

// Code points of UTF-8 text that is known to be valid.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        char32_t c = static_cast<char32_t>(n == 1 ? b : b & (0xffu >> (n + 1)));
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out.push_back(c);
        i += n;
    }
    return out;
}

// A canvas as a preview of this font would look: white, eight lines in black at their sizes
// and baselines, the repository's badge pasted at the right.
image::Canvas previewCanvas() {
    image::Canvas canvas = image::makeCanvas(900, 900);
    image::fillSource(canvas, {0, 0, 900, 900}, {255, 255, 255, 255});

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFont, 0, &face) != 0)
        throw std::runtime_error(std::string("cannot load ") + kFont);
    const std::vector<std::pair<std::string, int>> lines = {
        {"AR PL SungtiL GB", 120}, {"", 60},
        {"凉州词--王翰", 80},      {"葡萄美酒夜光杯，", 60},
        {"欲饮琵琶马上催。", 60},  {"醉卧沙场君莫笑，", 60},
        {"古来征战几人回。", 60},  {"Design By Vellumox 2021", 60},
    };
    int baseline = 90;
    for (const auto& [text, pixels] : lines) {
        baseline += 90;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        long pen = 20 * 64;
        for (char32_t c : codePoints(text)) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            const int x = static_cast<int>(pen >> 6) + face->glyph->bitmap_left;
            const int y = baseline - face->glyph->bitmap_top;
            const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
            if (w > 0 && h > 0 && b.pitch == w) {
                image::maskOver(canvas, {x, y, x + w, y + h}, {0, 0, 0, 255},
                                {w, h, {b.buffer, static_cast<std::size_t>(w * h)}}, {0, 0});
            }
            pen += face->glyph->advance.x;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    auto overlay = image::readOverlay(TYPORIN_SOURCE_DIR "/badge.png");
    if (!overlay || !*overlay) throw std::runtime_error("cannot read the repository's badge.png");
    image::pasteSource(canvas, {700, 280, 850, 430}, **overlay, {0, 0});
    return canvas;
}

const image::Canvas& canvas() {
    static const image::Canvas made = previewCanvas();
    return made;
}

void WritePng(benchmark::State& state) {
    std::vector<std::uint8_t> file;
    image::PngWorkspace workspace;  // as a thread that writes picture after picture keeps it
    for (auto _ : state) {
        file.clear();
        auto written = image::writePng(
            canvas(),
            [&](std::span<const std::uint8_t> bytes) {
                file.insert(file.end(), bytes.begin(), bytes.end());
                return true;
            },
            workspace);
        benchmark::DoNotOptimize(written);
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

void FilterRows(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(image::filteredImageData(canvas()));
}

// zlib's one-call compression into a buffer of its bound, as the writer used before libdeflate.
std::expected<std::vector<std::uint8_t>, std::string> zlibDeflate(
    std::span<const std::uint8_t> data, int level) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(length);
    if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), level) !=
        Z_OK) {
        return std::unexpected(std::string("zlib: compression failed"));
    }
    out.resize(length);
    return out;
}

void DeflateFilteredBytes(benchmark::State& state, image::Deflate deflate) {
    const std::vector<std::uint8_t> filtered = image::filteredImageData(canvas());
    std::size_t compressed = 0;
    for (auto _ : state) {
        auto stream = deflate(filtered, 6);
        compressed = stream ? stream->size() : 0;
        benchmark::DoNotOptimize(stream);
    }
    state.counters["filtered_bytes"] = static_cast<double>(filtered.size());
    state.counters["stream_bytes"] = static_cast<double>(compressed);
}

BENCHMARK(WritePng)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterRows)->Unit(benchmark::kMillisecond);
// libdeflate as the writer uses it: one compressor and stream buffer kept for every picture.
void DeflateKeptLibdeflate(benchmark::State& state) {
    const std::vector<std::uint8_t> filtered = image::filteredImageData(canvas());
    image::PngWorkspace workspace;
    std::size_t compressed = 0;
    for (auto _ : state) {
        auto stream = workspace.deflate(filtered, 6);
        compressed = stream ? stream->size() : 0;
        benchmark::DoNotOptimize(stream);
    }
    state.counters["filtered_bytes"] = static_cast<double>(filtered.size());
    state.counters["stream_bytes"] = static_cast<double>(compressed);
}

BENCHMARK(DeflateKeptLibdeflate)->Unit(benchmark::kMillisecond);

// The writer's own stream on the same bytes: runs of blank rows as blocks of their own, libdeflate
// on the rows between them.
void DeflateRowsKept(benchmark::State& state) {
    const std::vector<std::uint8_t> filtered = image::filteredImageData(canvas());
    const std::size_t stride = filtered.size() / static_cast<std::size_t>(canvas().height);
    image::PngWorkspace workspace;
    std::size_t compressed = 0;
    for (auto _ : state) {
        auto stream = workspace.deflateRows(filtered, stride, 6);
        compressed = stream ? stream->size() : 0;
        benchmark::DoNotOptimize(stream);
    }
    state.counters["stream_bytes"] = static_cast<double>(compressed);
    state.counters["blank_runs"] = static_cast<double>(workspace.blankRunsWritten());
}

BENCHMARK(DeflateRowsKept)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeflateFilteredBytes, libdeflate, image::libdeflateDeflate)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeflateFilteredBytes, zlib, zlibDeflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        std::ofstream out(argv[1], std::ios::binary);
        auto written = image::writePng(canvas(), [&](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        });
        if (!written) std::fprintf(stderr, "%s\n", written.error().c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
