#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/batch/preview_fixture.h"
#include "tests/support/in_child.h"

namespace {

using testsupport::Bytes;
using namespace previewtest;

struct WriteLimit {
    const char* name;
    std::string folder;  // of the font and its preview, below the test's directory
    // Run in the child before the preview to limit the room for it; a fault text when it cannot.
    std::function<std::string(const std::string& folder, std::size_t pictureBytes)> limit;
    std::string reason;
};

TEST_F(Preview, APictureThatCannotBeWrittenWholeIsReportedAndItsFileLeftEmpty) {
    const Bytes font = testsupport::trueTypeFont(squares());
    // A badge of noise keeps the picture far larger than the room left for it.
    testsupport::PngFixture noise{.width = 150, .height = 150, .colourType = PNG_COLOR_TYPE_RGB};
    std::uint32_t seed = 1;
    for (int y = 0; y < 150; ++y) {
        noise.rows.emplace_back();
        for (int x = 0; x < 150 * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.rows.back().push_back(static_cast<std::uint8_t>(seed >> 24));
        }
    }
    writeBadge(noise);
    const std::size_t pictureBytes = preview(font).file.size();
    ASSERT_GT(pictureBytes, 16 * 4096u);
    ASSERT_LT(font.size(), 4096u);

    const std::vector<WriteLimit> cases = {
        {"a full file system", "small",
         [](const std::string& folder, std::size_t) -> std::string {
             // Mounted in a mount namespace of the child's own, so that it goes with the child.
             // The font takes one of its two pages; the picture gets the other one.
             std::filesystem::create_directory(folder);
             if (unshare(CLONE_NEWNS) != 0 ||
                 mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0)
                 return std::string("mount refused: ") + std::strerror(errno);
             return "";
         },
         "no space left on device"},
        {"a file size limit", "limited",
         [](const std::string& folder, std::size_t wholeBytes) -> std::string {
             std::filesystem::create_directory(folder);
             signal(SIGXFSZ, SIG_IGN);
             const rlim_t half = wholeBytes / 2;
             const rlimit limit{half, half};
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                 return std::string("setrlimit: ") + std::strerror(errno);
             return "";
         },
         "file too large"},
    };
    for (const auto& c : cases) {
        const std::string folder = dir / c.folder;
        auto [report, fault] = testsupport::runInChild([&] {
            if (std::string refused = c.limit(folder, pictureBytes); !refused.empty())
                return refused;
            testsupport::writeFile(folder + "/font.ttf", testsupport::textOf(font));
            const PreviewRun run = previewOf(folder + "/font.ttf");
            std::string seen = "file of " + std::to_string(run.file.size()) + " bytes\n";
            for (const std::string& line : run.out)
                seen += "out: " + line;
            for (const std::string& text : run.logged)
                seen += "log: " + text + "\n";
            return seen;
        });
        ASSERT_EQ(fault, "") << c.name;
        EXPECT_EQ(report,
                  "file of 0 bytes\nlog: write " + folder + "/font.ttf.jpg: " + c.reason + "\n")
            << c.name;
    }
}

}  // namespace
