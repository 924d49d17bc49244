// Loading a system library where the safe search flags are refused (Windows 7 without
// KB2533623): by its full path in the system folder. Wine knows the flags, so the rule is
// tested with a loader that refuses them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/windows/library_loading.h"

namespace {

struct Attempt {
    std::wstring name;
    unsigned long flags;
    friend bool operator==(const Attempt&, const Attempt&) = default;
};

struct FakeSystem {
    FakeSystem(bool knows, std::vector<std::wstring> libraries)
        : knowsSearchFlags(knows), present(std::move(libraries)) {}

    bool knowsSearchFlags = true;
    std::vector<std::wstring> present;  // what loads
    std::vector<Attempt> attempts;
    unsigned long error = 0;

    platform::LibraryLoader loader() {
        return {
            [this](const std::wstring& name, unsigned long flags) -> void* {
                attempts.push_back({name, flags});
                if ((flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0 && !knowsSearchFlags) {
                    error = ERROR_INVALID_PARAMETER;
                    return nullptr;
                }
                for (const std::wstring& library : present) {
                    if (library == name) return this;
                }
                error = ERROR_MOD_NOT_FOUND;
                return nullptr;
            },
            [this] { return error; },
            [] { return std::wstring(L"C:\\Windows\\system32"); },
        };
    }
};

TEST(LoadSystemLibrary, UsesTheSafeSearchWhereTheSystemKnowsIt) {
    FakeSystem system{true, {L"user32.dll"}};
    unsigned long error = 0;
    EXPECT_NE(platform::loadSystemLibrary(system.loader(), L"user32.dll", error), nullptr);
    EXPECT_EQ(system.attempts,
              (std::vector<Attempt>{{L"user32.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS}}));
}

TEST(LoadSystemLibrary, FallsBackToTheSystemFolderWhereTheSearchFlagsAreRefused) {
    FakeSystem system{false, {L"C:\\Windows\\system32\\user32.dll"}};
    unsigned long error = 0;
    EXPECT_NE(platform::loadSystemLibrary(system.loader(), L"user32.dll", error), nullptr);
    EXPECT_EQ(system.attempts,
              (std::vector<Attempt>{{L"user32.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS},
                                    {L"C:\\Windows\\system32\\user32.dll",
                                     LOAD_WITH_ALTERED_SEARCH_PATH}}));
}

TEST(LoadSystemLibrary, AMissingLibraryFailsWithTheSystemsReasonEitherWay) {
    for (bool knowsSearchFlags : {true, false}) {
        FakeSystem system{knowsSearchFlags, {}};
        unsigned long error = 0;
        EXPECT_EQ(platform::loadSystemLibrary(system.loader(), L"typorin-missing.dll", error),
                  nullptr);
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_MOD_NOT_FOUND)) << knowsSearchFlags;
        // Only the refused flags lead to a second try.
        EXPECT_EQ(system.attempts.size(), knowsSearchFlags ? 1u : 2u);
    }
}

}  // namespace
