#include "platform/file_identity.h"

#include <gtest/gtest.h>

namespace {

using platform::FileIdentity;

// One file: the same number on the same volume, all 128 bits of it, or the same full path.
TEST(FileIdentity, TheSameNumberOrTheSameFullPathIsTheSameFile) {
    EXPECT_EQ((FileIdentity{1, 2, 3, ""}), (FileIdentity{1, 2, 3, ""}));
    EXPECT_NE((FileIdentity{1, 2, 3, ""}), (FileIdentity{1, 2, 4, ""}));  // ReFS: upper half
    EXPECT_NE((FileIdentity{1, 2, 0, ""}), (FileIdentity{1, 3, 0, ""}));
    EXPECT_NE((FileIdentity{1, 2, 0, ""}), (FileIdentity{9, 2, 0, ""}));
    // A share that numbers one file anew at each look still has one path for it.
    EXPECT_EQ((FileIdentity{1, 2, 0, "\\\\?\\UNC\\H\\S\\A.TTF"}),
              (FileIdentity{1, 7, 0, "\\\\?\\UNC\\H\\S\\A.TTF"}));
    EXPECT_NE((FileIdentity{1, 2, 0, "\\\\?\\UNC\\H\\S\\A.TTF"}),
              (FileIdentity{1, 7, 0, "\\\\?\\UNC\\H\\S\\B.TTF"}));
    // No path (POSIX): only the numbers count.
    EXPECT_NE((FileIdentity{1, 2, 0, ""}), (FileIdentity{1, 7, 0, ""}));
}

}  // namespace
