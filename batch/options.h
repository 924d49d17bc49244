#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace batch {

// The preview settings given on the command line. They hold their defaults from
// registerOptions() on, and take the given values when the command line is parsed.
extern double dpi;
extern std::string fontfile;
extern std::string hinting;
extern double size;
extern double spacing;
extern bool wonb;  // -whiteonblack

// Registers the six options with their defaults and help texts; each value is set to its
// default. Called once at start; the arguments are not looked at here.
void registerOptions();

// Keeps the command line as started (argv[0] is the program's path) for parseCommandLine().
void keepCommandLine(int argc, const char* const* argv);

// What parsing decided. `message` is everything for standard error (a fault's line and the
// usage text, or the usage text alone for a help request); `exitStatus` is set when the
// program has to end: 2 after a fault, 0 after a help request.
struct ParseOutcome {
    std::string message;
    std::optional<int> exitStatus;
};

// Parses `arguments` (the program's path left out) into the registered options. Writes nothing
// and never ends the program; `programPath` only appears in the usage text.
ParseOutcome parseOptions(std::string_view programPath, std::span<const std::string> arguments);

// The usage text: "Usage of <programPath>:" and one entry per option in name order.
std::string usageText(std::string_view programPath);

// Parses the kept command line into the options; writes nothing and never ends the program.
ParseOutcome parseKeptCommandLine();

// Parses the kept command line. After a fault or a help request it writes the message on
// standard error and ends the program with its status; otherwise it only assigns the options.
void parseCommandLine();

// Locale-independent text-to-double: optional sign, decimal and exponent forms, "inf",
// "infinity" and "nan" in any case. nullopt with `outOfRange` set for a value beyond the
// double range; nullopt alone for text that is no number. A value too small to be told from
// zero reads as zero.
std::optional<double> parseNumber(std::string_view text, bool& outOfRange);

}  // namespace batch
