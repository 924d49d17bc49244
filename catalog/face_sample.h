#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/face_facts.h"
#include "platform/file.h"

struct FT_FaceRec_;

namespace catalog {

// A specimen's picture: kSpecimenWidth × kSpecimenHeight pixels, the face's name on the first
// line and a short sample on the second, black on white.
inline constexpr int kSpecimenWidth = 480, kSpecimenHeight = 128;

// What a specimen shows: the name in the face's own script, and a sample of that script.
struct SpecimenText {
    std::string name;
    std::string sample;
};
// `hanzi`: the face maps Chinese characters.
SpecimenText specimenText(const font::FaceFacts& face, bool hanzi);

// Draws specimens with FreeType, which opens any face of a collection and CFF, WOFF and (where
// it is built with Brotli) WOFF 2.0 outlines: the TrueType-only drawing of the previews cannot.
// One per thread.
class SpecimenDrawer {
  public:
    SpecimenDrawer();
    ~SpecimenDrawer();
    SpecimenDrawer(const SpecimenDrawer&) = delete;
    SpecimenDrawer& operator=(const SpecimenDrawer&) = delete;

    // The specimen of face `faceIndex` of the font file `bytes` as a PNG file's bytes.
    // Characters the face does not map are left out. Fails when FreeType cannot open or scale
    // the face (a font of bitmaps only, a format it was built without).
    std::expected<std::vector<std::uint8_t>, std::string> draw(std::span<const std::uint8_t> bytes,
                                                               std::uint32_t faceIndex,
                                                               const SpecimenText& text);

    // The same for an open font file of `size` bytes, of which FreeType reads only what it
    // needs: for a large font some tables and the glyphs drawn, not its megabytes of outlines.
    std::expected<std::vector<std::uint8_t>, std::string> draw(const platform::File& file,
                                                               std::uint64_t size,
                                                               std::uint32_t faceIndex,
                                                               const SpecimenText& text);

  private:
    // Draws the face opened by either, and closes it.
    std::expected<std::vector<std::uint8_t>, std::string> drawFace(FT_FaceRec_* face,
                                                                   const SpecimenText& text);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace catalog
