#pragma once

// What the preview tests share: one preview made in a folder of its own, with its command line
// and badge, seen from outside, and the decoded picture.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/preview.h"
#include "batch/preview_text.h"
#include "image/png_read.h"
#include "tests/support/font_builder.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace previewtest {

using testsupport::box;
using testsupport::simpleGlyph;

constexpr int kSide = 900;

// Runs the test body in a directory of its own, where the preview maker looks for its overlay.
struct InDirectory {
    explicit InDirectory(const std::string& path) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~InDirectory() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
};

struct PreviewRun {
    std::vector<std::string> out;
    std::vector<std::string> logged;
    std::string file;  // the preview file's bytes
};

class Preview : public testing::Test {
  protected:
    void SetUp() override {
        savedName = batch::text[0];
        savedSize = batch::textsize[0];
        batch::text[0] = "Box";
        batch::textsize[0] = 120;
    }
    void TearDown() override {
        batch::text[0] = savedName;
        batch::textsize[0] = savedSize;
        batch::registerOptions();
        const char* argv[] = {"typorin"};
        batch::keepCommandLine(1, argv);
    }

    // Writes `font` as dir/font.ttf and makes its preview with the command line `args`.
    PreviewRun preview(const testsupport::Bytes& font, const std::vector<std::string>& args = {}) {
        const std::string path = dir / "font.ttf";
        testsupport::writeFile(path, testsupport::textOf(font));
        return previewOf(path, args);
    }

    PreviewRun previewOf(const std::string& path, const std::vector<std::string>& args = {}) {
        std::vector<const char*> argv = {"typorin"};
        for (const auto& a : args)
            argv.push_back(a.c_str());
        batch::registerOptions();
        batch::keepCommandLine(static_cast<int>(argv.size()), argv.data());
        PreviewRun run;
        InDirectory here(dir.path);
        batch::SetFontJpg(path, batch::PreviewIo{
                                    [&](std::string_view line) { run.out.emplace_back(line); },
                                    [&](std::string_view text) { run.logged.emplace_back(text); },
                                });
        if (std::filesystem::exists(path + ".jpg")) run.file = testsupport::readFile(path + ".jpg");
        return run;
    }

    void writeBadge(const testsupport::PngFixture& fixture) {
        const auto png = testsupport::encodePng(fixture);
        testsupport::writeFile(dir / "badge.png", std::string(png.begin(), png.end()));
    }

    testsupport::TempDir dir;
    std::string savedName;
    double savedSize = 0;
};

struct Picture {
    image::Image image;
    int colourType = -1;

    // Premultiplied red, green, blue, alpha at (x, y).
    const std::uint16_t* pixel(int x, int y) const {
        return &image.samples[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) *
                              4];
    }
    bool dark(int x, int y) const { return pixel(x, y)[0] < 128; }
};

inline Picture decode(const std::string& file) {
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    auto decoded = image::decodePng(bytes);
    if (!decoded) throw std::runtime_error("no PNG: " + decoded.error());
    const auto chunks = testsupport::pngChunks(bytes);
    return Picture{std::move(*decoded), chunks.at(0).data.at(9)};
}

// Every character draws glyph 0: a square of half an em standing on the baseline.
inline testsupport::FontRecipe squares() {
    testsupport::FontRecipe recipe;
    recipe.glyphs = {simpleGlyph({box(0, 0, 500, 500)})};
    recipe.advances = {1000};
    return recipe;
}

}  // namespace previewtest
