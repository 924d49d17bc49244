#pragma once

// What the naming tests share: a call of the naming step seen from outside, and fonts that
// declare given names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/naming.h"
#include "batch/preview_text.h"
#include "platform/file_stamp.h"
#include "tests/support/font_builder.h"

namespace namingtest {

// What one call of the naming step did, seen from outside.
struct Observed {
    std::string out;
    std::string err;
    std::vector<std::string> previews;
    // With each preview, the stamp that the naming passed on for the font there.
    std::vector<std::optional<platform::FileStamp>> stamps;
};

inline Observed nameFont(const std::string& path) {
    Observed seen;
    const batch::NamingIo io{
        [&](std::string_view s) { seen.out += s; },
        [&](std::string_view s) { seen.err += s; },
        [&](const std::string& p, const std::optional<platform::FileStamp>& stamp) {
            seen.previews.push_back(p);
            seen.stamps.push_back(stamp);
        },
    };
    batch::ttfRename(path, io);
    return seen;
}

inline std::string nameLine(const std::string& chinese, const std::string& english) {
    return "中文名称: " + chinese + " 英文名称： " + english + "\n";
}

inline testsupport::Bytes fontNaming(std::vector<testsupport::NameEntry> entries) {
    return testsupport::sfnt(
        {{"head", testsupport::minimalHead()}, {"name", testsupport::nameTable(entries)}});
}

inline testsupport::NameEntry chinese(const std::string& name) {
    return {3, 1, 2052, 1, testsupport::utf16be(name)};
}
inline testsupport::NameEntry english(const std::string& name) {
    return {3, 1, 1033, 1, testsupport::utf16be(name)};
}

// Naming writes the process-wide line 0 and size 0; each test gives them back as it found
// them, so that no test depends on which ran before it.
class KeepsPreviewText : public testing::Test {
  protected:
    void SetUp() override {
        line0_ = batch::text[0];
        size0_ = batch::textsize[0];
    }
    void TearDown() override {
        batch::text[0] = line0_;
        batch::textsize[0] = size0_;
    }

  private:
    std::string line0_;
    double size0_ = 0;
};

class TtfRename : public KeepsPreviewText {};

}  // namespace namingtest
