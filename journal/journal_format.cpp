/*
 * Turns journal records into lines of text and back. A record is one line of tab-separated fields,
 * the first naming its kind; text fields are escaped so that a tab or line break inside a path
 * cannot split the line. encode builds the line through join, while decode splits it, checks the
 * kind and field count against one table, then reads the fields through a reader that holds on to
 * the first error. The two sides must change together: a new kind needs a branch in encode, a row
 * in the table and a branch in decode.
 */
#include "journal/journal_format.h"

#include <array>
#include <charconv>
#include <vector>

#include "platform/unicode.h"

namespace journal {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Gives -1 for anything that is not a hex digit, capitals included, since escapeField writes lower
// case alone.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Empty fields are kept, so "a\t\tb" gives three fields and an empty line gives one empty field.
// The result therefore has at least one element, which decode relies on when it takes the first as
// the kind's name. The views point into `line`.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(begin));
            return fields;
        }
        fields.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
}

// Text fields and their checks, one record kind at a time.
struct Fields {
    // Views into the line being decoded, which must outlive this object. The readers below index
    // without a bounds check, so the field count has to be checked first.
    std::vector<std::string_view> values;
    // Empty while all is well. Once set, the readers return without looking at their field, so
    // decode can call them in a row and test this once at the end, and the message is that of the
    // first bad field.
    std::string error;

    std::string text(std::size_t i, std::string_view what) {
        if (!error.empty()) return {};
        auto bytes = unescapeField(values[i]);
        if (!bytes) {
            error = std::string(what) + "：" + bytes.error();
            return {};
        }
        return std::move(*bytes);
    }

    // As text, but an empty field is an error too; the check of `error` first keeps an unescaping
    // error from being replaced.
    std::string path(std::size_t i, std::string_view what) {
        std::string bytes = text(i, what);
        if (error.empty() && bytes.empty()) error = std::string(what) + "为空";
        return bytes;
    }

    std::string time(std::size_t i) {
        std::string value = text(i, "时间");
        if (!error.empty()) return value;
        // YYYY-MM-DD HH:MM:SS
        constexpr std::string_view shape = "0000-00-00 00:00:00";
        // A '0' in the shape stands for any digit and every other character for itself. The
        // lengths are compared first, so the loop cannot run past the value.
        bool ok = value.size() == shape.size();
        for (std::size_t k = 0; ok && k < shape.size(); ++k) {
            ok = shape[k] == '0' ? (value[k] >= '0' && value[k] <= '9') : value[k] == shape[k];
        }
        if (!ok) error = "时间“" + escapeField(value) + "”不是 YYYY-MM-DD HH:MM:SS 的形式";
        return value;
    }

    // The whole field must be the number: "12x" stops from_chars early and is refused, as are an
    // empty field, a value too large for `Number`, and a minus sign where `Number` is unsigned.
    template <typename Number>
    Number number(std::size_t i, std::string_view what) {
        Number result{};
        if (!error.empty()) return result;
        const std::string_view digits = values[i];
        const char* end = digits.data() + digits.size();
        const auto [stop, status] = std::from_chars(digits.data(), end, result);
        if (digits.empty() || status != std::errc{} || stop != end ||
            (digits[0] == '-' && digits.size() == 1)) {
            error = std::string(what) + "“" + escapeField(digits) + "”不是有效的数字";
        }
        return result;
    }

    // Reads two fields, the size at `i` and the hash at `i + 1`. The kind of hash is left at its
    // default; decode sets it where a record names another.
    Fingerprint fingerprint(std::size_t i) {
        Fingerprint content;
        content.size = number<std::uint64_t>(i, "大小");
        if (!error.empty()) return content;
        const std::string_view digits = values[i + 1];
        const char* end = digits.data() + digits.size();
        const auto [stop, status] = std::from_chars(digits.data(), end, content.hash, 16);
        // from_chars would also take capitals and shorter numbers, so the length and alphabet are
        // checked apart. Sixteen hex digits fill 64 bits exactly, so the value cannot overflow.
        if (digits.size() != 16 || status != std::errc{} || stop != end ||
            digits.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            error = "内容指纹“" + escapeField(digits) + "”不是 16 位十六进制数";
        return content;
    }

    // Reads three fields from `i`: identity, size and modification time, in the order markFields
    // writes them. The time is signed, so it may be negative.
    FileMark mark(std::size_t i) {
        FileMark file;
        if (!error.empty()) return file;
        const std::string_view id = values[i];
        if (id.empty() || id.find_first_not_of("0123456789abcdef:") != std::string_view::npos) {
            error = "文件标识“" + escapeField(id) + "”有误";
            return file;
        }
        file.id = std::string(id);
        file.size = number<std::uint64_t>(i + 1, "大小");
        file.modified = number<std::int64_t>(i + 2, "修改时间");
        return file;
    }
};

struct Kind {
    std::string_view name;
    std::size_t fields;  // the kind's own name included
    std::size_t longer;  // with the optional content fingerprint; 0: none
};
// The counts include the name: "written" has name, path and three mark fields, 5 in all, or 7 with
// the size and hash of a fingerprint. A `longer` of 0 matches no line, since a split line has at
// least one field.
constexpr std::array<Kind, 11> kKinds{{{"start", 4, 0},
                                       {"rename", 6, 0},
                                       {"preview", 3, 5},
                                       {"written", 5, 7},
                                       {"end", 2, 0},
                                       {"undone", 2, 0},
                                       {"origin", 3, 0},
                                       {"font", 4, 5},
                                       {"done", 2, 0},
                                       {"undo", 3, 0},
                                       {"number", 2, 0}}};

// An argument may itself hold tabs, as the results of markFields and fingerprintFields do, and
// then counts as several fields. The first must not be empty, because the tab is left out while
// the line is empty; later ones may be, and keep their place.
std::string join(std::initializer_list<std::string_view> fields) {
    std::string line;
    for (std::string_view field : fields) {
        if (!line.empty()) line += '\t';
        line += field;
    }
    line += '\n';
    return line;
}

// The identity goes out unescaped, so it must consist of lower-case hex digits and colons and not
// be empty, or decode refuses the line.
std::string markFields(const FileMark& file) {
    return file.id + '\t' + std::to_string(file.size) + '\t' + std::to_string(file.modified);
}

// The hash's name follows only where it is not XXH64, which older journals hold without one.
std::string fingerprintFields(const Fingerprint& content) {
    char digits[16];
    std::uint64_t hash = content.hash;
    // Filled from the last digit back, four bits at a time, so leading zeros stay: a hash of 0x2a
    // becomes fourteen zeros and "2a".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        digits[i] = kHex[hash & 0xF];
    std::string fields = std::to_string(content.size) + '\t' + std::string(digits, sizeof digits);
    if (content.kind == Hash::xxh3) fields += "\txxh3";
    return fields;
}

}  // namespace

// Well-formed UTF-8 stays readable, while bytes that are not, and control characters, become \xHH.
// File names that are not valid UTF-8 thus survive the round trip through unescapeField byte for
// byte.
std::string escapeField(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            char32_t point = 0;
            // A length of 0 means no valid sequence starts here; the single byte then falls to the
            // default case below, so 0xFF becomes "\xff", and the scan resumes at the next byte.
            if (std::size_t length = platform::decodeUtf8Sequence(bytes.substr(i), point)) {
                out.append(bytes.substr(i, length));
                i += length;
                continue;
            }
        }
        switch (byte) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
    return out;
}

// Strict inverse of escapeField: a raw control character, malformed UTF-8 or an unknown escape is
// an error that names the byte's position, counted from 1. The result may hold any bytes, since
// \xHH can stand for each value.
std::expected<std::string, std::string> unescapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    std::size_t i = 0;
    while (i < field.size()) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte != '\\') {
            // What escapeField writes as it is: well-formed UTF-8 without controls or tabs.
            if (byte < 0x20 || byte == 0x7F) {
                return std::unexpected("第 " + std::to_string(i + 1) + " 字节是未转义的控制字符");
            }
            char32_t point = 0;
            const std::size_t length = platform::decodeUtf8Sequence(field.substr(i), point);
            if (length == 0) {
                return std::unexpected("第 " + std::to_string(i + 1) + " 字节不是有效的 UTF-8");
            }
            out.append(field.substr(i, length));
            i += length;
            continue;
        }
        if (i + 1 >= field.size()) {
            return std::unexpected("第 " + std::to_string(i + 1) + " 字节的转义序列不完整");
        }
        const char kind = field[i + 1];
        if (kind == '\\' || kind == 't' || kind == 'n' || kind == 'r') {
            out += kind == '\\' ? '\\' : kind == 't' ? '\t' : kind == 'n' ? '\n' : '\r';
            i += 2;
            continue;
        }
        // All four characters must be there before the digits are read. "\x1f" gives 1 * 16 + 15 =
        // 31.
        if (kind == 'x' && i + 3 < field.size() && hexValue(field[i + 2]) >= 0 &&
            hexValue(field[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(field[i + 2]) * 16 + hexValue(field[i + 3]));
            i += 4;
            continue;
        }
        return std::unexpected("第 " + std::to_string(i + 1) + " 字节的转义序列有误");
    }
    return out;
}

// The line ends with '\n', which decode does not expect: its caller passes the line without it.
std::string encode(const Record& record) {
    return std::visit(
        [](const auto& r) -> std::string {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Start>) {
                return join(
                    {"start", escapeField(r.time), escapeField(r.folder), escapeField(r.version)});
            } else if constexpr (std::is_same_v<T, Rename>) {
                return join({"rename", escapeField(r.from), escapeField(r.to), markFields(r.file)});
            } else if constexpr (std::is_same_v<T, PreviewOpened>) {
                if (r.before)
                    return join({"preview", escapeField(r.path), r.existed ? "existed" : "new",
                                 fingerprintFields(*r.before)});
                return join({"preview", escapeField(r.path), r.existed ? "existed" : "new"});
            } else if constexpr (std::is_same_v<T, PreviewWritten>) {
                if (r.content)
                    return join({"written", escapeField(r.path), markFields(r.file),
                                 fingerprintFields(*r.content)});
                return join({"written", escapeField(r.path), markFields(r.file)});
            } else if constexpr (std::is_same_v<T, End>) {
                return join({"end", escapeField(r.time)});
            } else if constexpr (std::is_same_v<T, Undone>) {
                return join({"undone", escapeField(r.time)});
            } else if constexpr (std::is_same_v<T, Origin>) {
                // An unknown folder identity is written as "-", which decode turns back into an
                // empty one.
                return join({"origin", std::to_string(r.utcSeconds),
                             r.folderId.empty() ? "-" : r.folderId});
            } else if constexpr (std::is_same_v<T, FontContent>) {
                return join({"font", escapeField(r.path), fingerprintFields(r.content)});
            } else if constexpr (std::is_same_v<T, StepDone>) {
                return join({"done", std::to_string(r.line)});
            } else if constexpr (std::is_same_v<T, Number>) {
                return join({"number", std::to_string(r.number)});
            } else {
                // The last branch is for UndoRun; a new record type without its own branch would
                // land here.
                return join({"undo", escapeField(r.time), std::to_string(r.left)});
            }
        },
        record);
}

std::expected<Record, std::string> decode(std::string_view line) {
    // Checked before any splitting, so an overlong line costs no further work.
    if (line.size() > maxLineBytes) {
        return std::unexpected("行长 " + std::to_string(line.size()) + " 字节，超过 " +
                               std::to_string(maxLineBytes) + " 字节");
    }
    Fields f{splitFields(line), {}};
    const std::string_view name = f.values[0];
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        if (k.name == name) kind = &k;
    }
    if (kind == nullptr) {
        // The name is cut to 64 bytes to keep the message short; a character cut in half comes out
        // as \xHH.
        return std::unexpected("未知的记录“" + escapeField(name.substr(0, 64)) + "”");
    }
    // From here on, the fixed indexes below are within `values`.
    if (f.values.size() != kind->fields && f.values.size() != kind->longer) {
        return std::unexpected("“" + std::string(name) + "”记录应有 " +
                               std::to_string(kind->fields) + " 个字段，实有 " +
                               std::to_string(f.values.size()) + " 个");
    }
    Record record;
    if (name == "start") {
        Start r;
        r.time = f.time(1);
        r.folder = f.path(2, "目录");
        r.version = f.text(3, "版本");
        record = std::move(r);
    } else if (name == "rename") {
        Rename r;
        r.from = f.path(1, "原路径");
        r.to = f.path(2, "新路径");
        r.file = f.mark(3);
        record = std::move(r);
    } else if (name == "preview") {
        PreviewOpened r;
        r.path = f.path(1, "预览图路径");
        // The guard keeps a bad path's message from being overwritten by one about this field.
        if (f.error.empty()) {
            if (f.values[2] == "new") {
                r.existed = false;
            } else if (f.values[2] == "existed") {
                r.existed = true;
            } else {
                f.error =
                    "“" + escapeField(f.values[2].substr(0, 64)) + "”既不是 new 也不是 existed";
            }
        }
        if (f.values.size() == kind->longer) r.before = f.fingerprint(3);
        record = std::move(r);
    } else if (name == "written") {
        PreviewWritten r;
        r.path = f.path(1, "预览图路径");
        r.file = f.mark(2);
        if (f.values.size() == kind->longer) r.content = f.fingerprint(5);
        record = std::move(r);
    } else if (name == "end") {
        record = End{f.time(1)};
    } else if (name == "undone") {
        record = Undone{f.time(1)};
    } else if (name == "origin") {
        Origin r;
        r.utcSeconds = f.number<std::int64_t>(1, "开始时间");
        const std::string_view id = f.values[2];
        if (f.error.empty() && id != "-") {
            if (id.empty() || id.find_first_not_of("0123456789abcdef:") != std::string_view::npos)
                f.error = "目录标识“" + escapeField(id) + "”有误";
            else
                r.folderId = std::string(id);
        }
        record = std::move(r);
    } else if (name == "font") {
        FontContent r;
        r.path = f.path(1, "字体路径");
        if (f.error.empty()) r.content = f.fingerprint(2);
        if (f.error.empty() && f.values.size() == kind->longer) {
            if (f.values[4] == "xxh3")
                r.content.kind = Hash::xxh3;
            else
                f.error = "内容指纹的算法“" + escapeField(f.values[4].substr(0, 64)) + "”未知";
        }
        record = std::move(r);
    } else if (name == "done") {
        record = StepDone{f.number<std::size_t>(1, "行号")};
    } else if (name == "number") {
        const auto number = f.number<std::size_t>(1, "序号");
        // Numbers start at 1, so a 0 is refused though it parses.
        if (f.error.empty() && number == 0) f.error = "序号不能为 0";
        record = Number{number};
    } else {
        UndoRun r;
        r.time = f.time(1);
        r.left = f.number<std::size_t>(2, "剩余项数");
        record = std::move(r);
    }
    // The one place where the readers' errors surface; until here `record` may hold half-read
    // values, and it is dropped when there is an error.
    if (!f.error.empty()) return std::unexpected(std::move(f.error));
    return record;
}

}  // namespace journal
