/*
 * Loads the C library through platform::loadLibrary, calls a function that findSymbol finds in it,
 * and checks that a failed load and a failed look-up each name what was missing.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Library, LoadsALibraryAndFindsItsEntryPointsByName) {
    auto library = platform::loadLibrary("libc.so.6");
    ASSERT_TRUE(library.has_value()) << library.error().text;
    auto address = platform::findSymbol(*library, "strlen");
    ASSERT_TRUE(address.has_value()) << address.error().text;
    // The address comes without a type, so this cast must match strlen's own signature, or the
    // call is undefined.
    auto length = reinterpret_cast<std::size_t (*)(const char*)>(*address);
    EXPECT_EQ(length("typorin"), 7u);

    auto missing = platform::findSymbol(*library, "NoSuchEntryPoint");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().text.find("NoSuchEntryPoint"), std::string::npos);
}

TEST(Library, AMissingLibraryIsAnErrorNamingIt) {
    auto library = platform::loadLibrary("libtyporin-missing.so.1");
    ASSERT_FALSE(library.has_value());
    EXPECT_NE(library.error().text.find("libtyporin-missing.so.1"), std::string::npos);
}

}  // namespace
