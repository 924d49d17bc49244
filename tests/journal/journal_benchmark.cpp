// What the journal costs a batch: starting it, the records of the bench kit's 60 fonts (a rename,
// a preview file opened and written for each, paths as long as the kit's) with the status queries
// that the batch makes for them, and its end, in a folder of its own. The journals beyond the newest hundred go as the next batches start, as
// they would in use.
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/fingerprint.h"
#include "journal/journal.h"
#include "platform/file_stamp.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

void BM_JournalOfASixtyFontBatch(benchmark::State& state) {
    // A folder of its own, made the same way on every system.
    std::string pattern;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; pattern.empty(); ++attempt) {
        const fs::path made = fs::temp_directory_path() / ("typorin-journal-bench-" +
                                                           std::to_string(now) + "-" +
                                                           std::to_string(attempt));
        if (fs::create_directory(made)) pattern = made.string();
    }
    const std::string folder = "/tmp/typorin-bench/work/typorin/fonts";
    const platform::FileStamp stamp{0xfe00, 0xa721e3, 759720, 1797431322679925185};
    const std::string picture = pattern + "/picture.jpg";
    std::ofstream(picture) << "a preview";
    for (auto _ : state) {
        auto journal = journal::Journal::start(pattern, folder);
        if (!journal) throw std::runtime_error(journal.error().text);
        for (int font = 0; font < 60; ++font) {
            const std::string number = std::to_string(font);
            const std::string from = folder + "/LiberationSans-Regular" + number + ".ttf";
            const std::string to = folder + "/Liberation Sans " + number + ".ttf";
            (void)(*journal)->renaming(from, to, stamp);
            benchmark::DoNotOptimize(platform::fileKind(picture, platform::Links::DontFollow));
            (void)(*journal)->previewOpening(to + ".jpg", false);
            benchmark::DoNotOptimize(platform::fileStamp(picture));
            (void)(*journal)->previewWritten(to + ".jpg", stamp);
        }
        (void)(*journal)->end();
    }
    fs::remove_all(pattern);
}
BENCHMARK(BM_JournalOfASixtyFontBatch)->Unit(benchmark::kMillisecond);

// The content fingerprint of a renamed font, taken over the bytes its preview holds (XXH3), and
// XXH64 for comparison (0 and 1): as large as the kit's largest font, so that the rate (bytes per
// second) gives the cost of any collection.
void BM_FingerprintOfALargeFont(benchmark::State& state) {
    std::vector<std::uint8_t> font(24u << 20);
    for (std::size_t i = 0; i < font.size(); ++i)
        font[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const auto kind = state.range(0) == 0 ? journal::Hash::xxh3 : journal::Hash::xxh64;
    for (auto _ : state)
        benchmark::DoNotOptimize(journal::fingerprintOf(font, kind));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(font.size()));
}
BENCHMARK(BM_FingerprintOfALargeFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
