#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace catalog {

// The output folder's default name, below the catalogued folder.
inline constexpr std::string_view kOutputName = "字体目录";

struct RunSettings {
    std::string folder;  // the folder to catalogue, as the user gave it
    std::string out;     // the output folder; empty for `folder`/字体目录
    unsigned workers = 1;  // threads reading fonts side by side
    std::function<void(std::string_view)> write;  // progress lines
};

struct RunOutcome {
    std::string page;  // the full path of index.html
    std::size_t faces = 0, broken = 0, files = 0, reread = 0;
};

// Catalogues the tree below `settings.folder`: reads every font file in it (those the cache
// knows unchanged excepted), writes fonts.csv, index.html, the specimens and the cache into the
// output folder, and nothing anywhere else. Fails only when the folder cannot be walked or the
// output cannot be written, with the line to show.
std::expected<RunOutcome, std::string> runCatalogue(const RunSettings& settings);

}  // namespace catalog
