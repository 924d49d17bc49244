/*
 * Turns system error codes into readable text and into Error values, which carry the numeric code
 * along so that callers can still compare it.
 */
#include "platform/windows/system_error.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows/wide.h"

namespace platform {

std::string systemReason(unsigned long code) {
    wchar_t* buffer = nullptr;
    // Language 0: the user's own language, falling back as the system does.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // A code without a system message still gives a text, such as "error 12345".
    if (length == 0 || buffer == nullptr) return "error " + std::to_string(code);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    // The text is a view into the system's buffer, so it is copied before that is freed.
    std::string reason = narrow(text);
    LocalFree(buffer);
    return reason;
}

Error systemError(const std::string& what, unsigned long code) {
    return Error{what + ": " + systemReason(code), static_cast<long>(code)};
}

}  // namespace platform
