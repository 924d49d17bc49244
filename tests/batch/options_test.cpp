/*
 * Checks how the command line sets the process-wide option values, what text a fault or a request
 * for help yields, and with which status the program then ends. Registration puts the values back
 * to their defaults, so it comes before each parse in the tables of cases. Those tests read the
 * message and status that the parser returns; the last test goes through the kept command line,
 * where the text is written out and the process exits.
 */
#include "batch/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

// Faults and requests for help both end in this exact text. The options stand in alphabetical
// order, string defaults are in quotes, and -whiteonblack shows no default because it is off.
const std::string kUsage =
    "Usage of /opt/typorin:\n"
    "  -dpi float\n"
    "    \tscreen resolution in Dots Per Inch (default 72)\n"
    "  -fontfile string\n"
    "    \tfilename of the ttf font (default \"Roboto-Light.ttf\")\n"
    "  -hinting string\n"
    "    \tnone | full (default \"none\")\n"
    "  -size float\n"
    "    \tfont size in points (default 60)\n"
    "  -spacing float\n"
    "    \tline spacing (e.g. 2 means double spaced) (default 1.5)\n"
    "  -whiteonblack\n"
    "    \twhite text on a black background\n";

// Starts from the defaults, so a case names just the values that its arguments change. Designated
// initialisers must follow the order of these fields.
struct Values {
    double dpi = 72;
    std::string fontfile = "Roboto-Light.ttf";
    std::string hinting = "none";
    double size = 60;
    double spacing = 1.5;
    bool wonb = false;
};

void expectValues(const Values& want, const std::string& label) {
    // Compared as numbers so that NaN only equals NaN and -0 is told from 0 by its sign.
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    EXPECT_TRUE(same(batch::dpi, want.dpi)) << label << ": dpi " << batch::dpi;
    EXPECT_EQ(batch::fontfile, want.fontfile) << label;
    EXPECT_EQ(batch::hinting, want.hinting) << label;
    EXPECT_TRUE(same(batch::size, want.size)) << label << ": size " << batch::size;
    EXPECT_TRUE(same(batch::spacing, want.spacing)) << label << ": spacing " << batch::spacing;
    EXPECT_EQ(batch::wonb, want.wonb) << label;
}

// The brackets make empty arguments and blanks visible in a failure: -dpi followed by an empty
// string gives [-dpi][].
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += "[" + a + "]";
    return text;
}

// Each value is first moved off its default; otherwise one that registration failed to set could
// go unnoticed, having been right from the start.
TEST(Options, RegistrationSetsEveryDefault) {
    // Whole strings moved in: GCC 12 wrongly warns (-Wrestrict) about copying from literals here.
    batch::dpi = 1, batch::fontfile = std::string("x"), batch::hinting = std::string("full");
    batch::size = 2;
    batch::spacing = 3, batch::wonb = true;
    batch::registerOptions();
    expectValues(Values{}, "registered");
}

TEST(Options, AcceptedArgumentsAssignTheValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<std::string> args;
        Values want;
    };
    // An argument is cut at its first "=", so -hinting=a=b sets a=b. An option that needs a value
    // takes the next argument whatever it looks like: -fontfile -dpi sets the file name to -dpi.
    // After -whiteonblack the 3 is a plain argument and ends the options, so the size stays 60.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"-size", "30", "-spacing", "2"}, {.size = 30, .spacing = 2}},
        {{"-size", "-5"}, {.size = -5}},  // a value may begin with a dash
        {{"x", "-size", "30"}, {}},       // a non-option argument ends the options
        {{"-", "-size", "30"}, {}},
        {{"--", "-size", "30"}, {}},  // "--" ends them and is dropped
        {{"-size=48"}, {.size = 48}},
        {{"--size=48", "--dpi", "144"}, {.dpi = 144, .size = 48}},
        {{"-size=1", "-size", "2"}, {.size = 2}},  // the last one counts
        {{"-hinting", "full", "-fontfile="}, {.fontfile = "", .hinting = "full"}},
        {{"-hinting=a=b", "-fontfile", "-dpi"}, {.fontfile = "-dpi", .hinting = "a=b"}},
        {{"-whiteonblack", "-size", "3"}, {.size = 3, .wonb = true}},
        {{"-whiteonblack", "3", "-size", "3"}, {.wonb = true}},  // a boolean takes no next argument
        {{"-whiteonblack", "-whiteonblack=false"}, {.wonb = false}},
        // Numbers: signs, decimal and exponent forms, the infinity and not-a-number words.
        {{"-dpi=+1.5e2", "-size=.5", "-spacing=5."}, {.dpi = 150, .size = 0.5, .spacing = 5}},
        {{"-dpi=-0", "-size=1E-3", "-spacing=007"}, {.dpi = -0.0, .size = 0.001, .spacing = 7}},
        {{"-dpi=inf", "-size=-Infinity", "-spacing=+INF"},
         {.dpi = inf, .size = -inf, .spacing = inf}},
        {{"-dpi=nan", "-size=NaN"}, {.dpi = std::nan(""), .size = std::nan("")}},
        {{"-dpi=1e-400", "-size=-1e-400"}, {.dpi = 0, .size = -0.0}},  // too small is zero
        {{"-dpi=1.7976931348623157e308"}, {.dpi = 1.7976931348623157e308}},
    };
    for (const Case& c : cases) {
        // The values are process-wide and still hold what the case before has set.
        batch::registerOptions();
        batch::ParseOutcome outcome = batch::parseOptions("/opt/typorin", c.args);
        EXPECT_EQ(outcome.message, "") << joined(c.args);
        EXPECT_FALSE(outcome.exitStatus) << joined(c.args);
        expectValues(c.want, joined(c.args));
    }
}

TEST(Options, BooleansAcceptTheTruthWords) {
    for (std::string word : {"1", "t", "T", "true", "TRUE", "True"}) {
        batch::registerOptions();
        EXPECT_FALSE(
            batch::parseOptions("p", std::vector<std::string>{"-whiteonblack=" + word}).exitStatus)
            << word;
        EXPECT_TRUE(batch::wonb) << word;
    }
    for (std::string word : {"0", "f", "F", "false", "FALSE", "False"}) {
        batch::registerOptions();
        // The default is false already, so the value is set to true first to show that the word
        // really switches it off.
        batch::wonb = true;
        EXPECT_FALSE(
            batch::parseOptions("p", std::vector<std::string>{"-whiteonblack=" + word}).exitStatus)
            << word;
        EXPECT_FALSE(batch::wonb) << word;
    }
}

TEST(Options, FaultsPrintTheirLineAndTheUsageAndEndWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // An empty argument after -dpi is a value that does not parse, whereas -size at the end has no
    // value and gets another message. 1e400 is out of range, while 1e-400 above is accepted as
    // zero. Values are quoted with escapes, so a tab comes out as a backslash and a t. An unknown
    // option is shown with one dash even when two were typed, but bad syntax is shown as typed.
    const std::vector<Case> cases = {
        {{"-whiteonblack=maybe"}, "invalid boolean value \"maybe\" for -whiteonblack: parse error"},
        {{"-whiteonblack="}, "invalid boolean value \"\" for -whiteonblack: parse error"},
        {{"-whiteonblack=yes"}, "invalid boolean value \"yes\" for -whiteonblack: parse error"},
        {{"-dpi=abc"}, "invalid value \"abc\" for flag -dpi: parse error"},
        {{"-dpi", ""}, "invalid value \"\" for flag -dpi: parse error"},
        {{"-size", "1e400"}, "invalid value \"1e400\" for flag -size: value out of range"},
        {{"-size=-2.5e308"}, "invalid value \"-2.5e308\" for flag -size: value out of range"},
        {{"-spacing=0x10"}, "invalid value \"0x10\" for flag -spacing: parse error"},
        {{"-spacing=+-1"}, "invalid value \"+-1\" for flag -spacing: parse error"},
        {{"-spacing=nan(1)"}, "invalid value \"nan(1)\" for flag -spacing: parse error"},
        {{"-spacing= 1"}, "invalid value \" 1\" for flag -spacing: parse error"},
        {{"-spacing=1e"}, "invalid value \"1e\" for flag -spacing: parse error"},
        {{"-dpi=a\tb\"\\"}, "invalid value \"a\\tb\\\"\\\\\" for flag -dpi: parse error"},
        {{"-size"}, "flag needs an argument: -size"},
        {{"-dpi", "1", "--hinting"}, "flag needs an argument: -hinting"},
        {{"-nope"}, "flag provided but not defined: -nope"},
        {{"--nope=3", "-size", "4"}, "flag provided but not defined: -nope"},
        {{"-Size=4"}, "flag provided but not defined: -Size"},  // names are case-sensitive
        {{"---size"}, "bad flag syntax: ---size"},
        {{"-=3"}, "bad flag syntax: -=3"},
        {{"--=3"}, "bad flag syntax: --=3"},
        // The first fault decides, whatever follows.
        {{"-size=x", "-nope"}, "invalid value \"x\" for flag -size: parse error"},
    };
    for (const Case& c : cases) {
        batch::registerOptions();
        batch::ParseOutcome outcome = batch::parseOptions("/opt/typorin", c.args);
        EXPECT_EQ(outcome.message, c.message + "\n" + kUsage) << joined(c.args);
        EXPECT_EQ(outcome.exitStatus, 2) << joined(c.args);
    }
}

TEST(Options, HelpPrintsTheUsageAloneAndEndsWithZero) {
    // A value given to help is ignored, as in -help=no. In the last case parsing stops at -h, so
    // the unknown -nope behind it is not reported and the status stays 0.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-h"}, {"--h"}, {"-help"}, {"--help"}, {"-help=no"}, {"-size", "3", "-h", "-nope"}}) {
        batch::registerOptions();
        batch::ParseOutcome outcome = batch::parseOptions("/opt/typorin", args);
        EXPECT_EQ(outcome.message, kUsage) << joined(args);
        EXPECT_EQ(outcome.exitStatus, 0) << joined(args);
    }
}

TEST(Options, ParseCommandLineExitsWithTheStatusAfterWritingTheText) {
    batch::registerOptions();
    const char* fault[] = {"./typorin", "-size=30", "-nope"};
    batch::keepCommandLine(3, fault);
    // EXPECT_EXIT runs the call in a child process, so the exit ends the child and the test goes
    // on. The pattern is matched against standard error, and its ^ leaves no room for output
    // before the fault's line. The usage carries the first entry of the kept command line,
    // ./typorin.
    EXPECT_EXIT(batch::parseCommandLine(), testing::ExitedWithCode(2),
                "^flag provided but not defined: -nope\nUsage of \\./typorin:\n  -dpi float\n");

    const char* help[] = {"/bin/t", "-h"};
    batch::keepCommandLine(2, help);
    EXPECT_EXIT(batch::parseCommandLine(), testing::ExitedWithCode(0), "^Usage of /bin/t:\n");

    // The argument rest ends the options, so -nope is not looked at. This parse runs in the test's
    // own process and has to return, or the test program would end here.
    const char* fine[] = {"t", "-size", "30", "rest", "-nope"};
    batch::keepCommandLine(5, fine);
    batch::parseCommandLine();
    EXPECT_EQ(batch::size, 30);
}

}  // namespace
