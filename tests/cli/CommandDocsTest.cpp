// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RunVyrncal.h"
#include "calfile/TestSupport.h"
#include "packaging/RunCommand.h"

namespace {

// The commands vyrncal --help lists: "  name  summary" lines up to the first
// blank line after the usage.
std::vector<std::string> ListedCommands() {
    TempFolder folder;
    const RunResult help = RunVyrncal(folder, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    std::vector<std::string> commands;
    std::istringstream lines(help.out);
    std::string line;
    std::getline(lines, line);  // usage
    std::getline(lines, line);  // blank
    while (std::getline(lines, line) && line.starts_with("  ")) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        commands.push_back(name);
    }
    return commands;
}

// Catches a command of the table that the manual page or the completion
// leaves out: a build that did not make them again from the table, or a
// table that the page or the completion no longer follows.
TEST(CommandDocsTest, EveryCommandHasItsManualSectionAndCompletion) {
    const std::vector<std::string> commands = ListedCommands();
    ASSERT_FALSE(commands.empty());
    const std::string page = ReadFileBytes(VYRNCAL_MANUAL_PAGE);
    const std::string completion = ReadFileBytes(VYRNCAL_COMPLETION);
    for (const std::string& command : commands) {
        EXPECT_NE(page.find("\n.SS " + command + "\n"), std::string::npos) << command;
        EXPECT_NE(completion.find("\n        " + command + ")\n"), std::string::npos) << command;
    }
    // man's own check, as lintian runs it: no word of roff it cannot read.
    const CommandResult warnings =
        RunCommand({"sh", "-c", "man --warnings -E UTF-8 -l -Tutf8 -Z \"$1\" >/dev/null", "sh",
                    VYRNCAL_MANUAL_PAGE},
                   {{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}, {"MANROFFSEQ", ""}});
    EXPECT_EQ(warnings.exitCode, 0) << warnings.output;
    EXPECT_EQ(warnings.output, "");
}

// Catches a completion that offers the wrong words where the user presses
// TAB: another command's options, a tool where a file goes or a file where
// a tool goes, an option's value not taken for a file, or an option's value
// counted as an operand.
TEST(CommandDocsTest, CompletionOffersWhatTheCommandTakes) {
    TempFolder folder;
    WriteFileBytes(folder.File("saved.txt"), "");
    const std::string script =
        "source /usr/share/bash-completion/bash_completion\n"
        "source \"$1\"\n"
        "cd \"$2\"\n"
        "line=$3\n"
        "read -ra COMP_WORDS <<<\"$line\"\n"
        "[[ $line == *' ' ]] && COMP_WORDS+=(\"\")\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "COMP_LINE=$line\n"
        "COMP_POINT=${#line}\n"
        "_vyrncal\n"
        "echo \"${COMPREPLY[*]}\"\n";
    const struct {
        const char* line;  // up to the cursor
        const char* offered;
    } cases[] = {
        {"vyrncal ch", "check"},
        {"vyrncal --ver", "--version"},
        {"vyrncal dump ", "throttle joystick"},
        {"vyrncal dump throttle --re", "--replay --record"},
        {"vyrncal check throttle --", "--help --strict --hex"},
        {"vyrncal dump throttle --record ", "saved.txt"},
        {"vyrncal dump throttle --record=", "saved.txt"},
        {"vyrncal dump --simulate throttle ", "saved.txt"},
        {"vyrncal restore --record out.txt j", "joystick"},
        {"vyrncal watch throttle ", ""},
        {"vyrncal list ", ""},
    };
    for (const auto& c : cases) {
        const CommandResult completed = RunCommand(
            {"bash", "-c", script, "bash", VYRNCAL_COMPLETION, folder.Path().string(), c.line});
        EXPECT_EQ(completed.exitCode, 0) << c.line << ": " << completed.output;
        EXPECT_EQ(completed.output, std::string(c.offered) + "\n") << c.line;
    }
}

}  // namespace
