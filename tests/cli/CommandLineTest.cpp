// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calfile/TestSupport.h"
#include "cli/CommandLine.h"
#include "cli/RunVyrncal.h"

namespace {

struct UsageCase {
    std::vector<std::string> arguments;
    std::string fault;  // the first line of standard error
    std::string usage;  // the second
};

// Catches a usage error that does not say what is wrong in its first line,
// suggests a spelling that is not the nearest valid one, prints the usage of
// every command instead of the one that was meant, writes to standard output,
// or ends with another status than 2.
TEST(VyrncalCommandLineTest, UsageErrorsNameTheFaultAndTheCommandsUsage) {
    TempFolder folder;
    const std::string dumpUsage =
        "usage: vyrncal dump throttle|joystick OUT [--simulate] [--replay FILE] [--record FILE]";
    const std::string checkUsage = "usage: vyrncal check throttle|joystick FILE [--strict] [--hex]";
    const std::string overview = "usage: vyrncal COMMAND ARGUMENTS... [OPTIONS]";
    const UsageCase cases[] = {
        {{}, "vyrncal: no command given", overview},
        {{"frobnicate"}, "vyrncal: unknown command \"frobnicate\"", overview},
        {{"chekc", "throttle", "x"},
         "vyrncal: unknown command \"chekc\"; did you mean \"check\"?",
         overview},
        {{"dump", "mouse", "out"},
         "vyrncal: unknown tool \"mouse\" (throttle or joystick)",
         dumpUsage},
        {{"dump", "Joystik", "out"},
         "vyrncal: unknown tool \"Joystik\"; did you mean \"joystick\"?",
         dumpUsage},
        {{"dump", "throttle", "out", "--simulat"},
         "vyrncal: unknown option \"--simulat\"; did you mean \"--simulate\"?",
         dumpUsage},
        {{"dump", "throttle", "out", "--frobnicate"},
         "vyrncal: unknown option \"--frobnicate\"",
         dumpUsage},
        {{"dump", "throttle", "out", "--simulate=yes"},
         "vyrncal: option \"--simulate\" takes no value",
         dumpUsage},
        {{"dump"}, "vyrncal: missing throttle|joystick", dumpUsage},
        {{"check", "throttle"}, "vyrncal: missing FILE", checkUsage},
        {{"check", "--strict", "throttle", "a", "b"},
         "vyrncal: unexpected argument \"b\"",
         checkUsage},
        {{"check", "throttle", "a", "--simulate"},
         "vyrncal: unknown option \"--simulate\"",
         checkUsage},
    };
    for (const UsageCase& row : cases) {
        const RunResult run = RunVyrncal(folder, row.arguments);
        const std::string name = row.arguments.empty() ? "no arguments" : row.arguments[0];
        SCOPED_TRACE(name + ": " + run.err);
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(row.fault + "\n" + row.usage + "\n", 0), 0u);
    }
}

// Catches --help taken for an operand or an unknown option after a command
// ("cannot load --help"), help that goes to standard error, and help that is
// not the command's own.
TEST(VyrncalCommandLineTest, HelpAfterAnyCommandShowsThatCommandsHelp) {
    TempFolder folder;
    const std::vector<std::string> cases[] = {
        {"check", "--help"},
        {"check", "throttle", "--help"},
        {"image", "plane", "x", "y", "--bogus", "-h"},
        {"convert", "throttle", "in", "--help", "out"},
        {"dump", "--help"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const RunResult run = RunVyrncal(folder, arguments);
        SCOPED_TRACE(arguments[0] + ": " + run.err);
        EXPECT_EQ(run.exitCode, kExitDone);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("usage: vyrncal " + arguments[0] + " throttle|joystick ", 0), 0u);
    }
    const RunResult overview = RunVyrncal(folder, {"--help"});
    EXPECT_EQ(overview.exitCode, kExitDone);
    for (const char* command : {"check", "convert", "image", "dump"}) {
        EXPECT_NE(overview.out.find(std::string("  vyrncal ") + command + " "), std::string::npos)
            << command;
    }
}

// Catches --version taken for an unknown command, printed to standard error,
// or naming another version than the project's.
TEST(VyrncalCommandLineTest, VersionIsTheProjectsVersion) {
    TempFolder folder;
    const RunResult run = RunVyrncal(folder, {"--version"});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("vyrncal ") + VYRN_VERSION + "\n");
}

// Catches options taken only at the end, and "--" not ending the options: a
// file whose name starts with "-" could then not be named.
TEST(VyrncalCommandLineTest, OptionsStandAnywhereAfterTheCommandsName) {
    TempFolder folder;
    WriteFileBytes(folder.File("-odd.txt"), "Center_BM = 7;");
    const std::string odd = folder.File("-odd.txt");
    const RunResult early =
        RunVyrncal(folder, {"dump", "--simulate", "joystick", folder.File("dump.txt")});
    EXPECT_EQ(early.exitCode, kExitDone) << early.err;
    const RunResult middle = RunVyrncal(folder, {"image", "joystick", "--table", odd});
    EXPECT_EQ(middle.exitCode, kExitDone) << middle.err;
    EXPECT_EQ(middle.out, "110: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n126: 00 07\n");

    // Below the temporary folder, a name that starts with "-".
    ScopedWorkingDirectory cwd(folder.Path());
    const RunResult dashed = RunVyrncal(folder, {"image", "joystick", "--", "-odd.txt"});
    EXPECT_EQ(dashed.exitCode, kExitDone) << dashed.err;
    EXPECT_EQ(dashed.out, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07\n");
    EXPECT_EQ(RunVyrncal(folder, {"image", "joystick", "-odd.txt"}).exitCode, kExitUsage);
}

// Catches a suggestion for words too far from any candidate, or one that
// misses a swapped pair or a case slip.
TEST(VyrncalCommandLineTest, NearestSpellingIsATypoOrTwoAway) {
    const std::string_view candidates[] = {"check", "convert", "image", "dump"};
    const struct {
        std::string_view word;
        std::string_view nearest;  // empty: none
    } cases[] = {
        {"chekc", "check"},
        {"CHECK", "check"},
        {"imgae", "image"},
        {"dmp", "dump"},
        {"convret", "convert"},
        {"cnvrt", "convert"},
        {"list", ""},
        {"x", ""},
        {"", ""},
        {"checkcheck", ""},
    };
    for (const auto& row : cases) {
        const auto nearest = NearestSpelling(row.word, candidates);
        EXPECT_EQ(nearest.value_or(""), row.nearest) << row.word;
    }
}

}  // namespace

namespace {

std::vector<std::string> g_seen;  // what the test command was handed

int RecordArguments(const ParsedCommand& command) {
    g_seen = command.operands;
    g_seen.push_back(command.Value("--record").value_or("(none)"));
    g_seen.push_back(command.Has("--simulate") ? "simulated" : "real");
    return kExitDone;
}

constexpr CommandSpec kTestCommands[] = {
    {"dump", "throttle|joystick OUT", "--simulate --record=FILE", "a test command", "",
     RecordArguments},
};

// Catches an option that takes a value losing it, taking the next option as
// its value's place silently, or running without the value it needs: the
// device commands get such options beside their switches.
TEST(VyrncalCommandLineTest, OptionsWithAValueTakeItInEitherSpelling) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> seen;
    } cases[] = {
        {{"dump", "throttle", "out", "--record", "trace.txt"},
         kExitDone,
         {"throttle", "out", "trace.txt", "real"}},
        {{"dump", "--record=trace.txt", "joystick", "--simulate", "out"},
         kExitDone,
         {"joystick", "out", "trace.txt", "simulated"}},
        {{"dump", "throttle", "out", "--record="}, kExitDone, {"throttle", "out", "", "real"}},
        {{"dump", "throttle", "out"}, kExitDone, {"throttle", "out", "(none)", "real"}},
        {{"dump", "throttle", "out", "--record"}, kExitUsage, {}},
        {{"dump", "throttle", "--record", "out"}, kExitUsage, {}},  // then OUT is missing
    };
    for (const auto& row : cases) {
        g_seen.clear();
        std::vector<std::string> arguments = row.arguments;
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        EXPECT_EQ(RunCommandLine(kTestCommands, argv), row.status) << arguments.back();
        EXPECT_EQ(g_seen, row.seen) << arguments.back();
    }
}

}  // namespace
