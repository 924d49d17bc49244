/*
 * Turns the command line into the preview settings, which live in plain namespace variables.
 * registerOptions() builds a table that pairs each name with a pointer to its variable, and
 * parseOptions() looks names up there and writes through the pointer, so settings read before a
 * fault stay assigned. keepCommandLine() stores the arguments, which lets them be parsed later and
 * repeatedly, as the preview code does. Registration has to come before parsing, because with an
 * empty table every name except the help ones is reported as not defined.
 */
#include "batch/options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <variant>
#include <vector>

#include "font/quote.h"
#include "platform/console.h"

namespace batch {

// These initial values repeat the defaults in registerOptions(), so both places have to change
// together.
double dpi = 72;
std::string fontfile = "Roboto-Light.ttf";
std::string hinting = "none";
double size = 60;
double spacing = 1.5;
bool wonb = false;

namespace {

// The pointer type held in `value` decides how the option is parsed and shown. `initial` keeps the
// default apart from the variable, so the usage text still shows it after parsing has changed the
// setting.
struct Option {
    std::string name;
    std::variant<double*, std::string*, bool*> value;
    std::variant<double, std::string, bool> initial;
    std::string help;
};

std::vector<Option> options;
std::vector<std::string> commandLine;

void add(std::string name, double* value, double initial, std::string help) {
    *value = initial;
    options.push_back({std::move(name), value, initial, std::move(help)});
}

void add(std::string name, std::string* value, std::string initial, std::string help) {
    *value = initial;
    // The variable was assigned first because this line moves `initial` into the table and leaves
    // it unspecified.
    options.push_back({std::move(name), value, std::move(initial), std::move(help)});
}

void add(std::string name, bool* value, bool initial, std::string help) {
    *value = initial;
    options.push_back({std::move(name), value, initial, std::move(help)});
}

// Matches the exact name, case included; the pointer leads into `options` and holds only until the
// table is next changed.
Option* find(std::string_view name) {
    for (Option& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// Without a format argument, to_chars picks the fewest digits that read back as the same double:
// 72 gives "72", 1.5 gives "1.5".
std::string shortest(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string();
}

// The default as the usage text shows it; empty when it is the type's zero value.
std::string shownDefault(const Option& option) {
    if (auto* number = std::get_if<double>(&option.initial))
        return *number == 0 ? "" : shortest(*number);
    if (auto* text = std::get_if<std::string>(&option.initial))
        return text->empty() ? "" : font::quoted(*text);
    return std::get<bool>(option.initial) ? "true" : "";
}

// Only these spellings count; "tRUE" or an empty text yields nullopt, which parseOptions() reports
// as a parse error.
std::optional<bool> parseBool(std::string_view text) {
    for (std::string_view yes : {"1", "t", "T", "true", "TRUE", "True"})
        if (text == yes) return true;
    for (std::string_view no : {"0", "f", "F", "false", "FALSE", "False"})
        if (text == no) return false;
    return std::nullopt;
}

// For a number's text that the conversion found out of range: whether it is too large rather
// than too small. Its decimal magnitude decides, read from the digits and the exponent.
bool isTooLarge(std::string_view text) {
    std::size_t i = 0;
    // Places the first nonzero digit: the value is 0.d... times ten to this power. "123" gives 3,
    // and "0.001" gives -2 through the two zeros after the point.
    long long magnitude = 0;
    bool seenDigit = false, seenPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char ch = text[i];
        if (ch == '.') {
            seenPoint = true;
        } else if (ch == '0' && !seenDigit) {
            if (seenPoint) --magnitude;
        } else {
            if (!seenPoint) magnitude = seenDigit ? magnitude + 1 : 1;
            seenDigit = true;
        }
    }
    // Any exponent large enough to matter dwarfs the digit count; saturate rather than overflow.
    long long exponent = 0;
    bool negative = false;
    // Steps over the "e"; without an exponent, `i` is already at the end and the exponent stays 0.
    if (i < text.size()) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i)
        exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
    // The sign is enough, since out-of-range values lie hundreds of powers from zero: "1e400"
    // gives 1 + 400, "0.001e-400" gives -2 - 400.
    return magnitude + (negative ? -exponent : exponent) > 0;
}

}  // namespace

void registerOptions() {
    // Clearing first keeps a repeated call from listing each option twice.
    options.clear();
    add("dpi", &dpi, 72, "screen resolution in Dots Per Inch");
    add("fontfile", &fontfile, "Roboto-Light.ttf", "filename of the ttf font");
    add("hinting", &hinting, "none", "none | full");
    add("size", &size, 60, "font size in points");
    add("spacing", &spacing, 1.5, "line spacing (e.g. 2 means double spaced)");
    add("whiteonblack", &wonb, false, "white text on a black background");
}

void keepCommandLine(int argc, const char* const* argv) {
    commandLine.assign(argv, argv + argc);
}

std::optional<double> parseNumber(std::string_view text, bool& outOfRange) {
    outOfRange = false;
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // from_chars takes no sign of its own beyond a minus, and accepts "nan(...)" forms that are
    // no plain number.
    if (body.empty() || body[0] == '+' || body[0] == '-' ||
        body.find('(') != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    auto [end, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole text has to be used up, so "60pt" is refused at "pt". For an out-of-range number
    // `end` still lies past the matched text, so isTooLarge() only sees well-formed digits.
    if (end != body.data() + body.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        if (isTooLarge(body)) {
            outOfRange = true;
            return std::nullopt;
        }
        // Too small, such as "1e-400"; from_chars leaves `value` untouched on failure, so zero is
        // set explicitly.
        value = 0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string usageText(std::string_view programPath) {
    // Sorts pointers, leaving the table itself in registration order.
    std::vector<const Option*> sorted;
    for (const Option& option : options)
        sorted.push_back(&option);
    std::sort(sorted.begin(), sorted.end(),
              [](const Option* a, const Option* b) { return a->name < b->name; });

    std::string text = "Usage of " + std::string(programPath) + ":\n";
    for (const Option* option : sorted) {
        text += "  -" + option->name;
        // A bool option gets no type word, as it takes no separate argument.
        if (std::holds_alternative<double*>(option->value)) text += " float";
        if (std::holds_alternative<std::string*>(option->value)) text += " string";
        text += option->name.size() == 1 ? "\t" : "\n    \t";
        text += option->help;
        if (std::string shown = shownDefault(*option); !shown.empty())
            text += " (default " + shown + ")";
        text += "\n";
    }
    return text;
}

ParseOutcome parseOptions(std::string_view programPath, std::span<const std::string> arguments) {
    const auto fail = [&](std::string message) {
        return ParseOutcome{message + "\n" + usageText(programPath), 2};
    };

    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next];
        // The first argument that is no option ends parsing without a fault, a lone "-" or an
        // empty one included; the rest is not looked at.
        if (argument.size() < 2 || argument[0] != '-') break;
        std::size_t dashes = 1;
        if (argument[1] == '-') {
            dashes = 2;
            if (argument.size() == 2) break;  // "--" ends the options and is dropped
        }
        std::string_view name = std::string_view(argument).substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=')
            return fail("bad flag syntax: " + argument);
        // Moves on before the value is sought, so that `next` already points at a possible
        // separate value.
        ++next;

        std::optional<std::string_view> value;
        // Splits at the first "=", so "-fontfile=a=b.ttf" keeps "a=b.ttf". "-size=" has a value,
        // though empty, and so does not take the next argument.
        if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }

        Option* option = find(name);
        if (option == nullptr) {
            if (name == "h" || name == "help") return ParseOutcome{usageText(programPath), 0};
            return fail("flag provided but not defined: -" + std::string(name));
        }

        // A flag's value has to be attached with "=". In "-whiteonblack false" the flag becomes
        // true, and "false" then ends parsing as a non-option.
        if (bool** flag = std::get_if<bool*>(&option->value)) {
            if (!value) {
                **flag = true;
            } else if (auto truth = parseBool(*value)) {
                **flag = *truth;
            } else {
                return fail("invalid boolean value " + font::quoted(*value) + " for -" +
                            std::string(name) + ": parse error");
            }
            continue;
        }

        // Takes the next argument even when it starts with a dash, so "-size -5" reads as -5.
        if (!value && next < arguments.size()) value = arguments[next++];
        if (!value) return fail("flag needs an argument: -" + std::string(name));
        if (std::string** text = std::get_if<std::string*>(&option->value)) {
            **text = std::string(*value);
            continue;
        }
        bool outOfRange = false;
        std::optional<double> number = parseNumber(*value, outOfRange);
        if (!number) {
            return fail("invalid value " + font::quoted(*value) + " for flag -" + std::string(name) +
                        ": " + (outOfRange ? "value out of range" : "parse error"));
        }
        *std::get<double*>(option->value) = *number;
    }
    return ParseOutcome{};
}

ParseOutcome parseKeptCommandLine() {
    const std::string programPath = commandLine.empty() ? std::string() : commandLine.front();
    // The empty case is split off because subspan(1) requires at least one element.
    const std::span<const std::string> arguments =
        commandLine.empty() ? std::span<const std::string>()
                            : std::span<const std::string>(commandLine).subspan(1);
    return parseOptions(programPath, arguments);
}

// Previews call parseKeptCommandLine() directly instead, as they have held-back output to let out
// before the program ends.
void parseCommandLine() {
    ParseOutcome outcome = parseKeptCommandLine();
    if (!outcome.message.empty()) platform::writeStderr(outcome.message);
    if (outcome.exitStatus) std::exit(*outcome.exitStatus);
}

}  // namespace batch
