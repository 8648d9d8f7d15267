// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// vyrncal's command line: one table of commands, each entry naming its
// operands and options in words, from which come the parse, the one-line
// usage errors and every command's help. A new command is one entry.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the reason is on standard error
inline constexpr int kExitUsage = 2;   // bad arguments: the fault and the command's usage

class ParsedCommand;

struct CommandSpec {
    std::string_view name;
    // The operands' names, separated by blanks, all required: "throttle|joystick
    // FILE". A name with "|" lists the words the operand may be.
    std::string_view operands;
    // The options, separated by blanks: "--simulate --record=FILE"; "=NAME"
    // marks one that takes a value (given as --record=FILE or --record FILE).
    std::string_view options;
    std::string_view summary;  // one line for the list of commands
    std::string_view help;     // what --help after the command adds, lines ended by \n
    int (*run)(const ParsedCommand& command);
};

// The arguments after a command's name, checked against its entry.
class ParsedCommand {
public:
    const CommandSpec& spec;
    std::vector<std::string> operands;

    explicit ParsedCommand(const CommandSpec& command) : spec(command) {}

    const char* Operand(std::size_t index) const { return operands.at(index).c_str(); }
    bool Has(std::string_view option) const { return Value(option).has_value(); }
    // The option's value; an empty one for a switch that was given.
    std::optional<std::string> Value(std::string_view option) const;

    void Set(std::string_view option, std::string value);

private:
    std::vector<std::pair<std::string, std::string>> m_options;
};

// An option of a command's entry: its name and the name of its value ("FILE"
// of "--record=FILE"; empty for a switch).
struct OptionWord {
    std::string_view name;
    std::string_view valueName;
};
std::vector<OptionWord> CommandOptions(const CommandSpec& command);
std::vector<std::string_view> CommandOperands(const CommandSpec& command);
// The words an operand may be ("throttle|joystick"); none for one that is a
// file's name.
std::vector<std::string_view> OperandChoices(std::string_view operand);

// Prints the fault in the command's arguments and its usage; returns kExitUsage.
int UsageError(const CommandSpec& command, const std::string& fault);

// Runs the command that arguments (argv without the program name) name, or
// prints the fault and the usage; returns the exit status.
int RunCommandLine(std::span<const CommandSpec> commands, std::span<char* const> arguments);

// The valid word nearest to word by a typo or two (a letter missing, extra,
// wrong or two swapped); none when no candidate is that close.
std::optional<std::string_view> NearestSpelling(std::string_view word,
                                                std::span<const std::string_view> candidates);

// The lines of text, without their "\n"; no empty last one after a final "\n".
std::vector<std::string_view> TextLines(std::string_view text);

// Text from outside (a file's keys, a device's name) as it may be shown:
// control bytes, bytes above ASCII, quotes and backslashes as \xNN, so that
// none of it can act on the terminal or end a quoted string.
std::string PrintableText(std::string_view text);
