// Loading a system library: from the system folder only, by the safe search flag where the
// system has it, by full path where it has not (Windows 7 without KB2533623). Whether it has it
// is told by kernel32's AddDllDirectory, as Microsoft says; Wine has it, so the older system is
// played by a fake kernel32 look-up.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/library.h"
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
    std::vector<std::string> lookedUp;  // in kernel32
    unsigned long error = 0;

    platform::LibraryLoader loader() {
        return {
            [this](const std::wstring& name, unsigned long flags) -> void* {
                attempts.push_back({name, flags});
                // An older system refuses the flags with this code, which says nothing more.
                if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0 && !knowsSearchFlags) {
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
            [this](const char* name) {
                lookedUp.emplace_back(name);
                return knowsSearchFlags && std::string(name) == "AddDllDirectory";
            },
        };
    }
};

TEST(LoadSystemLibrary, UsesTheSystemFolderSearchWhereKernel32HasAddDllDirectory) {
    FakeSystem system{true, {L"user32"}};
    unsigned long error = 0;
    EXPECT_NE(platform::loadSystemLibrary(system.loader(), L"user32", error), nullptr);
    EXPECT_EQ(system.lookedUp, std::vector<std::string>{"AddDllDirectory"});
    EXPECT_EQ(system.attempts, (std::vector<Attempt>{{L"user32", LOAD_LIBRARY_SEARCH_SYSTEM32}}));
}

// The flags are never tried there: their refusal is the same code as for any bad argument.
TEST(LoadSystemLibrary, LoadsByFullPathWhereKernel32LacksAddDllDirectory) {
    FakeSystem system{false, {L"C:\\Windows\\system32\\user32"}};
    unsigned long error = 0;
    EXPECT_NE(platform::loadSystemLibrary(system.loader(), L"user32", error), nullptr);
    EXPECT_EQ(system.attempts, (std::vector<Attempt>{{L"C:\\Windows\\system32\\user32",
                                                      LOAD_WITH_ALTERED_SEARCH_PATH}}));
}

TEST(LoadSystemLibrary, AMissingLibraryFailsWithTheSystemsReasonEitherWay) {
    for (bool knowsSearchFlags : {true, false}) {
        FakeSystem system{knowsSearchFlags, {}};
        unsigned long error = 0;
        EXPECT_EQ(platform::loadSystemLibrary(system.loader(), L"typorin-missing.dll", error),
                  nullptr);
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_MOD_NOT_FOUND)) << knowsSearchFlags;
        EXPECT_EQ(system.attempts.size(), 1u);
    }
}

// The running system's look-up, as Wine answers it: kernel32 has the entry point, and the
// loader finds the libraries the clipboard binds.
TEST(LoadSystemLibrary, TheRunningSystemHasTheFlagsAndLoadsTheClipboardsLibraries) {
    EXPECT_TRUE(platform::systemLibraryLoader().kernel32Has("AddDllDirectory"));
    EXPECT_FALSE(platform::systemLibraryLoader().kernel32Has("TyporinNoSuchEntryPoint"));
    for (const char* name : {"user32", "kernel32"}) {
        auto library = platform::loadLibrary(name);
        ASSERT_TRUE(library) << library.error().text;
        EXPECT_EQ(library->handle, static_cast<void*>(GetModuleHandleA(name))) << name;
    }
    const std::wstring folder = platform::systemFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
}

}  // namespace
