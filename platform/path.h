#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
inline constexpr char kSeparator = '\\';
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
inline constexpr char kSeparator = '/';
#endif

// Lexical clean form: repeated separators collapsed, "." elements removed, ".." resolved
// against the element before it where there is one, no trailing separator. Windows style
// also turns every "/" into "\" and keeps a volume name (D:, \\host\share) in front.
std::string cleanPath(std::string_view path, PathStyle style = kNativePathStyle);

// `dir` and `name` joined by one separator, in clean form. A bare drive ("D:") is followed by
// the name directly.
std::string joinPath(std::string_view dir, std::string_view name,
                     PathStyle style = kNativePathStyle);

// The part after the last separator ("\\" or "/" in Windows style); the whole path when it
// has none, less a drive in front ("a.ttf" of "D:a.ttf").
std::string_view lastElement(std::string_view path, PathStyle style = kNativePathStyle);

// What comes before lastElement: the folder the last element lies in, with its separator (or
// the drive, "D:"); empty for a bare name.
std::string_view folderOf(std::string_view path, PathStyle style = kNativePathStyle);

// The drive letter and colon ("D:") that a Windows-style path begins with; empty for every
// other path, and always in POSIX style, where "D:" is an ordinary name.
std::string_view driveOf(std::string_view path, PathStyle style = kNativePathStyle);

// True when Windows takes the file name `name` for a device rather than a file: CON, PRN, AUX,
// NUL, COM1 to COM9, COM¹ to COM³, LPT1 to LPT9 or LPT¹ to LPT³ in any letter case, also with an extension or blanks after
// it ("con.ttf", "NUL .x"). Never in POSIX style, where these are ordinary names.
bool isReservedDeviceName(std::string_view name, PathStyle style = kNativePathStyle);

}  // namespace platform
