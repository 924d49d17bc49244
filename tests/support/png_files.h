#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct PaletteEntry {
    std::uint8_t r, g, b;
};

// What to write into a test PNG file. `rows` hold each row's bytes as the format lays them out:
// samples packed below 8 bits, 16-bit samples big-endian.
struct PngFixture {
    int width = 0;
    int height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<PaletteEntry> palette = {};
    std::vector<std::uint8_t> paletteAlpha = {};        // tRNS for a palette
    std::optional<std::uint16_t> transparentGrey = {};  // tRNS for grey
    std::vector<std::vector<std::uint8_t>> rows = {};
    std::string text = {};  // written as a tEXt chunk when not empty
};

// Encodes with libpng; throws on failure.
std::vector<std::uint8_t> encodePng(const PngFixture& fixture);

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crcValid = false;
};

// The chunks after the signature, in order; throws when the layout is broken.
std::vector<PngChunk> pngChunks(const std::vector<std::uint8_t>& file);

// A chunk with its length and checksum.
std::vector<std::uint8_t> makeChunk(const std::string& type, const std::vector<std::uint8_t>& data);

inline const std::vector<std::uint8_t> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

}  // namespace testsupport
