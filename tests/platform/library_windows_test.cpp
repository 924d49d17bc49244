/*
 * Loads kernel32, calls an entry point found in it by name, and pins the exact text and system
 * code of a failed look-up and a failed load.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/library.h"

namespace {

TEST(Library, LoadsASystemLibraryAndFindsItsEntryPointsByName) {
    auto library = platform::loadLibrary("kernel32");
    ASSERT_TRUE(library.has_value()) << library.error().text;
    auto address = platform::findSymbol(*library, "lstrlenA");
    ASSERT_TRUE(address.has_value()) << address.error().text;
    // lstrlenA uses the __stdcall convention; on 32-bit Windows, leaving it out of the cast would
    // unbalance the stack after the call.
    auto length = reinterpret_cast<int(__stdcall*)(const char*)>(*address);
    EXPECT_EQ(length("typorin"), 7);

    auto missing = platform::findSymbol(*library, "NoSuchEntryPoint");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text,
              "find NoSuchEntryPoint: Procedure not found.");
    EXPECT_EQ(missing.error().code, 127);  // ERROR_PROC_NOT_FOUND
}

TEST(Library, AMissingLibraryIsAnErrorNamingIt) {
    auto library = platform::loadLibrary("typorin-missing.dll");
    ASSERT_FALSE(library.has_value());
    EXPECT_EQ(library.error().text,
              "typorin-missing.dll: Module not found.");
    EXPECT_EQ(library.error().code, 126);  // ERROR_MOD_NOT_FOUND
}

}  // namespace
