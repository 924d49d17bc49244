// The rule by which links and junctions are told apart from other entries, and by which nothing
// is written through a reparse point. Wine makes neither symbolic links nor junctions, so the
// rule is checked with the attributes and tags that Windows reports for each kind of entry.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/reparse_rule.h"

namespace {

using platform::FileKind;

TEST(ReparseRule, SymbolicLinksAndJunctionsAreLinksAndNothingIsWrittenThroughAnyReparsePoint) {
    // IO_REPARSE_TAG_CLOUD_6 (OneDrive placeholders) and IO_REPARSE_TAG_DEDUP, by value: older
    // headers lack some of them.
    constexpr unsigned long kCloud = 0x9000601AUL, kDedup = 0x80000013UL;
    struct Case {
        const char* what;
        unsigned long attributes, tag;
        FileKind kind;
        bool writable;
    } const cases[] = {
        {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, FileKind::Other, true},
        {"plain folder", FILE_ATTRIBUTE_DIRECTORY, 0, FileKind::Directory, true},
        {"symbolic link to a file", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK,
         FileKind::Link, false},
        {"symbolic link to a folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
         IO_REPARSE_TAG_SYMLINK, FileKind::Link, false},
        {"dangling symbolic link", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK,
         FileKind::Link, false},
        {"junction", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
         IO_REPARSE_TAG_MOUNT_POINT, FileKind::Link, false},
        {"cloud placeholder file", FILE_ATTRIBUTE_REPARSE_POINT, kCloud, FileKind::Other, false},
        {"cloud placeholder folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
         kCloud, FileKind::Directory, false},
        {"deduplicated file", FILE_ATTRIBUTE_REPARSE_POINT, kDedup, FileKind::Other, false},
        // The tag means nothing without the attribute (a search leaves dwReserved0 undefined).
        {"file with a stray tag", FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, FileKind::Other,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::kindOfEntry(c.attributes, c.tag), c.kind) << c.what;
        EXPECT_EQ(platform::writableInPlace(c.attributes), c.writable) << c.what;
    }
}

}  // namespace
