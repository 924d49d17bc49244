#include "platform/registered_fonts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/windows/installed_fonts.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

constexpr const wchar_t* kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

std::wstring expanded(const std::wstring& text) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::wstring result(needed, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), result.data(), needed);
    if (written == 0 || written > needed) return text;
    result.resize(written - 1);  // without its closing zero
    return result;
}

// The text data of every value of the key, in the order the registry gives them; values of
// other types are no font files.
void appendValues(HKEY root, std::vector<std::string>& values) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, kFontsKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return;
    const Key key(opened);
    DWORD count = 0, longestName = 0, largestData = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::wstring name(longestName + 1, L'\0');
    // Room for the data and a closing zero that the registry does not promise.
    std::vector<wchar_t> data(largestData / sizeof(wchar_t) + 2, L'\0');
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        const LSTATUS status =
            RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &bytes);
        // A value added since the count was taken may not fit: it is read at the next batch.
        if (status != ERROR_SUCCESS) continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        std::wstring text(data.data(), bytes / sizeof(wchar_t));
        text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
        if (type == REG_EXPAND_SZ) text = expanded(text);
        values.push_back(narrow(text));
    }
}

}  // namespace

std::vector<std::string> registeredFontFiles() {
    std::vector<std::string> values;
    appendValues(HKEY_LOCAL_MACHINE, values);
    appendValues(HKEY_CURRENT_USER, values);
    return fontFilesOfValues(values, systemFontsFolder());
}

}  // namespace platform
