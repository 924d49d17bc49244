// What Explorer shows of typorin.exe and what the loader reads from it: the version resource,
// the icon and the application manifest, read back through the Windows functions that do so.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/wide.h"
#include "tests/support/temp_dir.h"

namespace {

// The resource types as the wide calls take them, whether or not UNICODE is set.
const LPCWSTR icon_type = MAKEINTRESOURCEW(3);         // RT_ICON
const LPCWSTR icon_group_type = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON
const LPCWSTR manifest_type = MAKEINTRESOURCEW(24);    // RT_MANIFEST

const std::wstring program = platform::widen(TYPORIN_BINARY);

std::vector<std::uint8_t> versionInfo() {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    EXPECT_NE(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<std::uint8_t> info(size);
    if (size != 0) {
        EXPECT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    }
    return info;
}

std::wstring versionString(std::vector<std::uint8_t>& info, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\080404b0\\" + name;
    if (info.empty() || !VerQueryValueW(info.data(), key.c_str(), &value, &length)) return L"-";
    // The length counts the terminating null.
    return std::wstring(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0);
}

TEST(ProgramResources, TheVersionResourceCarriesTheProjectsVersion) {
    auto info = versionInfo();
    ASSERT_FALSE(info.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high = (TYPORIN_VERSION_MAJOR << 16) | TYPORIN_VERSION_MINOR;
    const DWORD low = TYPORIN_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // One string table, Chinese (PRC) in UTF-16, named by the translation list.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);

    const std::wstring version = platform::widen(TYPORIN_VERSION);
    EXPECT_EQ(versionString(info, L"ProductName"), L"Typorin");
    EXPECT_EQ(versionString(info, L"FileDescription"), platform::widen("Typorin 字体改名和预览图"));
    EXPECT_EQ(versionString(info, L"FileVersion"), version);
    EXPECT_EQ(versionString(info, L"ProductVersion"), version);
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"typorin.exe");
}

struct Resources {
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~Resources() {
        if (module != nullptr) FreeLibrary(module);
    }
    // The bytes of one resource, or nothing when there is none.
    std::string bytes(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(module, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data == nullptr ? std::string() : std::string(data, SizeofResource(module, found));
    }
};

template <typename T>
T at(const std::string& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST(ProgramResources, TheIconIsTheBadgesInEverySize) {
    Resources resources;
    ASSERT_NE(resources.module, nullptr) << GetLastError();
    // badge.ico as scripts/make-badge draws it: a 6-byte header, 16-byte entries (width, height,
    // colours, reserved, planes, bits, size, offset), then the images.
    const std::string ico = testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) + "/badge.ico");
    // The group the resource compiler made of it: the same header, 14-byte entries whose last
    // field is the icon's resource number.
    const std::string group =
        resources.bytes(icon_group_type, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u) << "no icon group 1";
    const auto count = at<std::uint16_t>(group, 4);
    ASSERT_EQ(count, at<std::uint16_t>(ico, 4));
    std::vector<int> widths;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i, file_entry = 6 + 16 * i;
        widths.push_back(at<std::uint8_t>(group, entry) == 0 ? 256 : at<std::uint8_t>(group, entry));
        const auto id = at<std::uint16_t>(group, entry + 12);
        const std::string image = resources.bytes(icon_type, MAKEINTRESOURCEW(id));
        const auto size = at<std::uint32_t>(ico, file_entry + 8);
        const auto offset = at<std::uint32_t>(ico, file_entry + 12);
        EXPECT_TRUE(image == ico.substr(offset, size)) << "icon of " << widths.back() << " px";
    }
    EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 256}));
}

TEST(ProgramResources, TheManifestAsksForNoElevationNamesWindows7To11AndLongPaths) {
    Resources resources;
    ASSERT_NE(resources.module, nullptr) << GetLastError();
    const std::string manifest = resources.bytes(manifest_type, MAKEINTRESOURCEW(1));
    EXPECT_EQ(manifest,
              testsupport::readFile(std::string(TYPORIN_SOURCE_DIR) + "/cmake/program.manifest"));
    for (const char* part : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
             R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
         })
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

}  // namespace
