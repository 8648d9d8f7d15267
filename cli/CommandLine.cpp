// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

// Turns the arguments of vyrncal into a call of the chosen command's run function, guided by a
// table of CommandSpec entries from the caller. RunCommandLine answers help, version and unknown
// names itself, then lets ParseArguments fill a ParsedCommand, and calls run after a successful
// parse. The operands and options strings of an entry serve as the grammar for parsing and for
// usage lines alike, and are split anew at each use. The pieces are views into those strings, so
// the table has to outlive them. Bad arguments end in kExitUsage with the fault on standard error.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        // Nothing but blanks is left. Runs of blanks count as one gap, so " a  b " gives "a" and
        // "b" and no empty words.
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find(' '), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// Unlike Words this keeps empty parts: "a||b" gives three, and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        // Has to be tested before the cut below: npos + 1 wraps to 0, which would remove nothing
        // and loop forever.
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

// Used for the table's words and for the user's arguments: "--record=FILE" in the table yields the
// value's name, on the command line the value itself. The first "=" splits, so a value may contain
// further ones.
OptionWord ParseOptionWord(std::string_view word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
        return {word, {}};
    }
    return {word.substr(0, equals), word.substr(equals + 1)};
}

}  // namespace

std::vector<OptionWord> CommandOptions(const CommandSpec& command) {
    std::vector<OptionWord> options;
    for (const std::string_view word : Words(command.options)) {
        options.push_back(ParseOptionWord(word));
    }
    return options;
}

std::vector<std::string_view> CommandOperands(const CommandSpec& command) {
    return Words(command.operands);
}

// An empty result means the operand takes free text, such as a file name. Callers test for that
// before they compare anything.
std::vector<std::string_view> OperandChoices(std::string_view operand) {
    if (operand.find('|') == std::string_view::npos) {
        return {};
    }
    return Split(operand, '|');
}

namespace {

std::string UsageLine(const CommandSpec& command) {
    std::string line = "usage: vyrncal " + std::string(command.name);
    for (const std::string_view operand : CommandOperands(command)) {
        line += ' ';
        line += operand;
    }
    for (const OptionWord& option : CommandOptions(command)) {
        line += " [" + std::string(option.name);
        if (!option.valueName.empty()) {
            line += ' ' + std::string(option.valueName);
        }
        line += ']';
    }
    return line;
}

void PrintCommandHelp(const CommandSpec& command) {
    // The views need not end in a null, hence the explicit lengths. No line end follows the help,
    // so the table's help text has to bring its own.
    std::printf("%s\n\n%.*s\n\n%.*s", UsageLine(command).c_str(),
                static_cast<int>(command.summary.size()), command.summary.data(),
                static_cast<int>(command.help.size()), command.help.data());
}

void PrintCommandList(std::FILE* stream, std::span<const CommandSpec> commands) {
    std::fprintf(stream, "usage: vyrncal COMMAND ARGUMENTS... [OPTIONS]\n\n");
    std::size_t width = 0;
    for (const CommandSpec& command : commands) {
        width = std::max(width, command.name.size());
    }
    for (const CommandSpec& command : commands) {
        // The first number pads the name to the longest one, the second stops printf at the end of
        // the view. With a longest name of 7, "check" is followed by two blanks of padding and the
        // two fixed ones.
        std::fprintf(stream, "  %-*.*s  %.*s\n", static_cast<int>(width),
                     static_cast<int>(command.name.size()), command.name.data(),
                     static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fprintf(stream, "\n\"vyrncal COMMAND --help\" tells more about a command.\n");
}

void PrintOverview(std::span<const CommandSpec> commands) {
    PrintCommandList(stdout, commands);
    std::printf("\n");
    for (const CommandSpec& command : commands) {
        // The cut string is a temporary that lives until the end of the statement, so its c_str()
        // holds for the printf call.
        std::printf("  %s\n", UsageLine(command).substr(std::strlen("usage: ")).c_str());
    }
    std::printf("  vyrncal --version\n");
    std::printf(
        "\nExit status: 0 done, 1 failed (the reason on standard error), 2 bad arguments,\n"
        "3 check --strict found something to warn about, 4 done but the --record file is\n"
        "incomplete.\n");
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Returns the fault unchanged when no candidate is near enough, so callers need not check first.
std::string WithNearest(std::string fault, std::string_view word,
                        std::span<const std::string_view> candidates) {
    if (const auto nearest = NearestSpelling(word, candidates)) {
        fault += "; did you mean " + Quoted(*nearest) + "?";
    }
    return fault;
}

// Damerau-Levenshtein distance (optimal string alignment) without regard to
// the case of ASCII letters.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7F
        // may be; hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
    // row and column stand for the empty prefix, reached by i deletions or j insertions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    std::iota(d[0].begin(), d[0].end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
            // The cheapest of deleting a character, inserting one, and replacing one, where
            // replacing equal characters costs nothing.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours count as one change. For "chekc" against "check" the last
            // step takes d[3][3] + 1 = 1, where replacing both letters would cost 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// Returns the exit status as well as printing, so that a caller can report and leave in one
// statement.
int UsageError(const CommandSpec& command, const std::string& fault) {
    std::fprintf(stderr, "vyrncal: %s\n%s\n\"vyrncal %.*s --help\" tells more.\n", fault.c_str(),
                 UsageLine(command).c_str(), static_cast<int>(command.name.size()),
                 command.name.data());
    return kExitUsage;
}

// The first entry of that name wins, so of an option given twice the earlier value counts. A
// switch is stored with an empty string; nullopt means the option was not given.
std::optional<std::string> ParsedCommand::Value(std::string_view option) const {
    for (const auto& [name, value] : m_options) {
        if (name == option) {
            return value;
        }
    }
    return std::nullopt;
}

void ParsedCommand::Set(std::string_view option, std::string value) {
    m_options.emplace_back(option, std::move(value));
}

std::optional<std::string_view> NearestSpelling(std::string_view word,
                                                std::span<const std::string_view> candidates) {
    // A short word is a typo away from too much: one change only there.
    const std::size_t limit = word.size() <= 4 ? 1 : 2;
    std::optional<std::string_view> nearest;
    // Starting one above the limit lets the strict comparison below accept distances up to the
    // limit. It also makes the earlier candidate win a tie.
    std::size_t best = limit + 1;
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

namespace {

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// Everything after the command's name: options anywhere, "--" ending them.
int ParseArguments(const CommandSpec& command, std::span<char* const> arguments,
                   ParsedCommand& parsed) {
    const std::vector<OptionWord> options = CommandOptions(command);
    std::vector<std::string_view> optionNames;
    for (const OptionWord& option : options) {
        optionNames.push_back(option.name);
    }
    // Present for the spelling hints alone, so that "--hlep" is answered with "--help". The option
    // itself is handled in RunCommandLine before parsing starts.
    optionNames.push_back("--help");
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" and an empty argument count as operands. The length test also comes first so
        // that argument[0] is not read from an empty view.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionWord given = ParseOptionWord(argument);
        const auto known = std::find_if(options.begin(), options.end(),
                                        [&](const OptionWord& o) { return o.name == given.name; });
        if (known == options.end()) {
            return UsageError(command, WithNearest("unknown option " + Quoted(given.name),
                                                   given.name, optionNames));
        }
        // Compares lengths instead of looking for an empty value, so "--record=" counts as having
        // one: the name has 8 characters, the argument 9.
        const bool valueInline = given.name.size() < argument.size();
        if (known->valueName.empty()) {
            if (valueInline) {
                return UsageError(command, "option " + Quoted(given.name) + " takes no value");
            }
            parsed.Set(known->name, {});
        } else if (valueInline) {
            parsed.Set(known->name, std::string(given.valueName));
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like, a leading hyphen included, and steps
            // past it so that the loop does not see it again.
            parsed.Set(known->name, arguments[++i]);
        } else {
            return UsageError(command, "option " + Quoted(given.name) + " needs " +
                                           std::string(known->valueName));
        }
    }

    const std::vector<std::string_view> operandNames = CommandOperands(command);
    // Both count checks have to come before the loop over the choices, which reads parsed.operands
    // at each operand's index.
    if (parsed.operands.size() < operandNames.size()) {
        // The number of operands given is the index of the first one missing: with one of two
        // given, element 1 names the second.
        return UsageError(command, "missing " + std::string(operandNames[parsed.operands.size()]));
    }
    if (parsed.operands.size() > operandNames.size()) {
        return UsageError(command,
                          "unexpected argument " + Quoted(parsed.operands[operandNames.size()]));
    }
    for (std::size_t i = 0; i < operandNames.size(); ++i) {
        const std::vector<std::string_view> choices = OperandChoices(operandNames[i]);
        if (choices.empty()) {
            continue;
        }
        const std::string& given = parsed.operands[i];
        if (std::find(choices.begin(), choices.end(), given) == choices.end()) {
            std::string fault = "unknown tool " + Quoted(given);
            // The choices are listed when no near spelling exists; otherwise WithNearest adds its
            // suggestion below. With throttle and joystick to choose from, "throtle" is asked
            // whether it meant "throttle", while "pedal" gets "(throttle or joystick)".
            if (!NearestSpelling(given, choices)) {
                fault += " (" + std::string(choices.front());
                for (std::size_t c = 1; c < choices.size(); ++c) {
                    fault += " or " + std::string(choices[c]);
                }
                fault += ")";
            }
            return UsageError(command, WithNearest(fault, given, choices));
        }
    }
    // Means here that parsing succeeded; the caller goes on to run the command on this value
    // alone.
    return kExitDone;
}

// Output that did not arrive (a full disk behind a redirection) is a failure.
int Flushed(int status) {
    // fflush reports a failure of what was still buffered, ferror one from an earlier write.
    // Either replaces the command's own status, even one that was not success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vyrncal: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return status;
}

}  // namespace

int RunCommandLine(std::span<const CommandSpec> commands, std::span<char* const> arguments) {
    // The span starts at the command's name, not the program's. This test has to precede the read
    // of arguments[0].
    if (arguments.empty()) {
        std::fprintf(stderr, "vyrncal: no command given\n");
        PrintCommandList(stderr, commands);
        return kExitUsage;
    }
    const std::string_view name = arguments[0];
    if (IsHelp(name)) {
        PrintOverview(commands);
        return Flushed(kExitDone);
    }
    if (name == "--version") {
        std::printf("vyrncal %s\n", VYRN_VERSION);
        return Flushed(kExitDone);
    }
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const CommandSpec& c) { return c.name == name; });
    if (command == commands.end()) {
        std::vector<std::string_view> names;
        for (const CommandSpec& c : commands) {
            names.push_back(c.name);
        }
        std::fprintf(stderr, "vyrncal: %s\n",
                     WithNearest("unknown command " + Quoted(name), name, names).c_str());
        PrintCommandList(stderr, commands);
        return kExitUsage;
    }
    const std::span<char* const> rest = arguments.subspan(1);
    // The search for help stops at the first "--", since what follows it is an operand even when
    // it reads "--help".
    const auto end = std::find_if(rest.begin(), rest.end(),
                                  [](const char* a) { return std::string_view(a) == "--"; });
    // Help is looked for before the arguments are parsed, so it is shown even when operands are
    // missing or another option is unknown.
    if (std::any_of(rest.begin(), end, [](const char* a) { return IsHelp(a); })) {
        PrintCommandHelp(*command);
        return Flushed(kExitDone);
    }
    ParsedCommand parsed(*command);
    if (const int status = ParseArguments(*command, rest, parsed); status != kExitDone) {
        return status;
    }
    return Flushed(command->run(parsed));
}

std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        // A last line without a line end puts end + 1 past the text, and removing more than there
        // is would be undefined. A final line end adds no empty line: "a\n\nb\n" gives "a", "" and
        // "b".
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::string PrintableText(std::string_view text) {
    std::string printable;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash are escaped too: the result can stand between double quotes, and a
        // backslash in it begins an escape. A line feed becomes \x0A, and a UTF-8 character beyond
        // ASCII one escape per byte.
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
            // Room for the backslash, the x, two hex digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned{byte});
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}
