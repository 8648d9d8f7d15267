// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandDocs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Text as roff prints it: a backslash or a hyphen taken literally, and a line
// that starts with a dot or a quote not taken for a request.
std::string Roff(std::string_view text) {
    std::string roff;
    for (const char c : text) {
        // Backslash starts an escape in roff, so a literal one has to be written as the escape \e.
        if (c == '\\') {
            roff += "\\e";
        } else if (c == '-') {
            roff += "\\-";
        } else {
            roff += c;
        }
    }
    // The zero-width \& makes the dot or quote no longer the first character of the line. Just the
    // start of the text is looked at, so the text passed in has to be a single line.
    if (!roff.empty() && (roff.front() == '.' || roff.front() == '\'')) {
        roff.insert(0, "\\&");
    }
    return roff;
}

// Takes plain text and escapes it itself; text that has been through Roff already would be escaped
// twice. The closing \fR goes back to the roman font, so "--hex" becomes \fB\-\-hex\fR.
std::string Bold(std::string_view text) {
    return "\\fB" + Roff(text) + "\\fR";
}

std::string Italic(std::string_view text) {
    return "\\fI" + Roff(text) + "\\fR";
}

// Literal words are bold and placeholders italic. An operand "throttle|joystick" comes out as two
// bold words with a roman bar between them, while "FILE" has no choices and becomes one italic
// word.
std::string Synopsis(const CommandSpec& command) {
    std::string line = Bold("vyrncal " + std::string(command.name));
    for (const std::string_view operand : CommandOperands(command)) {
        const std::vector<std::string_view> choices = OperandChoices(operand);
        line += ' ';
        if (choices.empty()) {
            line += Italic(operand);
            continue;
        }
        for (std::size_t i = 0; i < choices.size(); ++i) {
            line += (i == 0 ? "" : "|") + Bold(choices[i]);
        }
    }
    for (const OptionWord& option : CommandOptions(command)) {
        line += " [" + Bold(option.name);
        // An empty value name marks an option that is a plain switch.
        if (!option.valueName.empty()) {
            line += ' ' + Italic(option.valueName);
        }
        line += ']';
    }
    return line;
}

// A command's help as roff: its paragraphs filled, and its list of options
// ("  --hex     what it does", continued on lines indented further) as tagged
// paragraphs.
std::string HelpText(std::string_view help) {
    std::string roff;
    bool bParagraphOpen = false;
    for (const std::string_view line : TextLines(help)) {
        const std::size_t indent = line.find_first_not_of(' ');
        // An empty line, or one of blanks alone, writes nothing itself but ends the paragraph, so
        // that the next text line starts a new one with .PP.
        if (indent == std::string_view::npos) {
            bParagraphOpen = false;
            continue;
        }
        std::string_view text = line.substr(indent);
        // Exactly two blanks and a hyphen make an option line. Continuation lines are indented
        // further, fail this test and run on in the tagged paragraph that is still open.
        if (indent == 2 && text.starts_with("-")) {
            // Two blanks in a row separate the option from its description; a single blank, as in
            // "--record FILE", stays within the tag. Without such a gap find gives npos, and the
            // minimum makes the whole line the tag.
            const std::size_t gap = std::min(text.find("  "), text.size());
            std::string_view tag = text.substr(0, gap);
            // "--record=FILE" or "--record FILE"
            const std::size_t value = tag.find_first_of(" =");
            roff += ".TP\n" + Bold(tag.substr(0, value));
            if (value != std::string_view::npos) {
                // The separator is kept as the help text has it, "=" or a blank, and what follows
                // it is set as a placeholder.
                roff += Roff(tag.substr(value, 1)) + Italic(tag.substr(value + 1));
            }
            roff += '\n';
            // What is left after the tag and the gap is the description. From "--hex     what it
            // does" the first five characters go into the tag, and "what it does" is written below
            // as the paragraph's body.
            text.remove_prefix(gap);
            // When the description starts on the next line nothing is left here; find then gives
            // npos, and the minimum keeps the cut within the text.
            text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        } else if (!bParagraphOpen) {
            // Written for the first line of a paragraph alone; the lines after it are filled into
            // the same paragraph by roff.
            roff += ".PP\n";
        }
        bParagraphOpen = true;
        if (!text.empty()) {
            roff += Roff(text) + '\n';
        }
    }
    return roff;
}

// The words of an operand for the completion: its choices, or "@file" for a
// file's name.
std::string CompletionOperand(std::string_view operand) {
    // The blanks between the choices are what compgen -W splits at: "throttle|joystick" becomes
    // "throttle joystick". The marker "@file" is compared literally in the generated script, so
    // both places have to change together.
    const std::vector<std::string_view> choices = OperandChoices(operand);
    if (choices.empty()) {
        return "@file";
    }
    std::string words;
    for (const std::string_view choice : choices) {
        words += (words.empty() ? "" : " ") + std::string(choice);
    }
    return words;
}

}  // namespace

// The fixed passages are roff already and carry their own escapes, while names, summaries and help
// from the table are plain text and pass through Roff, Bold or Italic. Text added to the fixed
// passages therefore has to be escaped by hand.
std::string CommandManualPage(std::span<const CommandSpec> commands, std::string_view version,
                              std::string_view date) {
    // Date and version go between double quotes unescaped, so neither may contain a double quote.
    std::string page = ".TH VYRNCAL 1 \"" + std::string(date) + "\" \"vyrn-calibration " +
                       std::string(version) + "\" \"User Commands\"\n";
    page +=
        ".SH NAME\n"
        "vyrncal \\- the calibration tools' work on files and devices, from the command line\n"
        ".SH SYNOPSIS\n" +
        Bold("vyrncal") + ' ' + Italic("COMMAND") + " [" + Italic("ARGUMENTS") + "...] [" +
        Italic("OPTIONS") + "]\n.br\n" + Bold("vyrncal") + ' ' + Bold("--help") + '|' +
        Bold("--version") + "\n.br\n" + Bold("vyrncal") + ' ' + Italic("COMMAND") + ' ' +
        Bold("--help") +
        "\n"
        ".SH DESCRIPTION\n"
        "vyrncal does from the command line what the throttle and joystick calibration tools\n"
        "do with files and devices, on the same code the tools run: it checks, converts and\n"
        "compares calibration files, reads and writes the devices' EEPROM, and tells what\n"
        "keeps a tool from using a device. Options may stand anywhere after the command;\n" +
        Bold("--") + " ends them. An option's value follows it as " + Italic("--record=FILE") +
        " or " + Italic("--record FILE") + ".\n.SH COMMANDS\n";
    for (const CommandSpec& command : commands) {
        // The .PP ends the synopsis line, so that the summary is not filled into it. The full stop
        // is added here, so summaries in the table go without one.
        page += ".SS " + Roff(command.name) + "\n" + Synopsis(command) + "\n.PP\n" +
                Roff(command.summary) + ".\n" + HelpText(command.help);
    }
    page +=
        ".SH EXIT STATUS\n"
        ".TP\n0\ndone\n"
        ".TP\n1\nfailed; the reason is on standard error\n"
        ".TP\n2\nbad arguments; the fault and the command's usage are on standard error\n"
        ".TP\n3\n" +
        Bold("check --strict") +
        " found something to warn about\n"
        ".SH SEE ALSO\n" +
        Bold("vyrn-calibration") + "(1), " + Bold("vyrn-joystick-calibration") + "(1)\n";
    return page;
}

// Collects the command names and one branch of a bash case statement per command, then sets both
// into a fixed script. The branch gives the script three variables: the options, those options
// that take a file, and the operands.
std::string CommandBashCompletion(std::span<const CommandSpec> commands) {
    std::string names;
    std::string cases;
    for (const CommandSpec& command : commands) {
        const std::string name(command.name);
        names += name + ' ';
        // Help is accepted by each command without standing in its options string, so it is added
        // by hand.
        std::string options = "--help";
        std::string fileOptions;
        for (const OptionWord& option : CommandOptions(command)) {
            options += ' ' + std::string(option.name);
            if (!option.valueName.empty()) {
                // The names are joined with bars because the script uses them inside the pattern
                // @(...), which matches one of several words.
                fileOptions += (fileOptions.empty() ? "" : "|") + std::string(option.name);
            }
        }
        std::string operands;
        for (const std::string_view operand : CommandOperands(command)) {
            // The quotes keep the choices of one operand together as one array element. The
            // operands "throttle|joystick FILE" give ("throttle joystick" "@file"), so an
            // element's index is the operand's position.
            operands += " \"" + CompletionOperand(operand) + "\"";
        }
        cases += "        " + name + ")\n            options=\"" + options +
                 "\"\n            file_options=\"" + fileOptions + "\"\n            operands=(" +
                 operands.substr(operands.empty() ? 0 : 1) + ")\n            ;;\n";
    }
    // In the script, a file option's value is completed before $split is tested, so that
    // "--record=" still offers files; other "=" values get nothing. Operands are counted from the
    // third word: in "vyrncal check throttle F" one operand precedes the cursor, so element 1 is
    // used.
    return "# bash completion for vyrncal: its commands, their options, the tools and the\n"
           "# files they take. Made from vyrncal's command table at build time.\n"
           "\n"
           "_vyrncal() {\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "\n"
           "    if [[ $cword -eq 1 ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           names +
           "--help --version\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options file_options operands\n"
           "    case ${words[1]} in\n" +
           cases +
           "        *) return ;;\n"
           "    esac\n"
           "\n"
           "    if [[ -n $file_options && $prev == @($file_options) ]]; then\n"
           "        _filedir\n"
           "        return\n"
           "    fi\n"
           "    $split && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # Which operand the word is: the words before it that are neither an\n"
           "    # option nor an option's value.\n"
           "    local i operand=0 options_ended=false\n"
           "    for ((i = 2; i < cword; i++)); do\n"
           "        if ! $options_ended && [[ ${words[i]} == -- ]]; then\n"
           "            options_ended=true\n"
           "        elif ! $options_ended && [[ ${words[i]} == -* ]]; then\n"
           "            [[ -n $file_options && ${words[i]} == @($file_options) ]] && ((i++))\n"
           "        else\n"
           "            ((operand++))\n"
           "        fi\n"
           "    done\n"
           "    [[ $operand -lt ${#operands[@]} ]] || return\n"
           "    if [[ ${operands[operand]} == @file ]]; then\n"
           "        _filedir\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"${operands[operand]}\" -- \"$cur\"))\n"
           "    fi\n"
           "} &&\n"
           "    complete -F _vyrncal vyrncal\n";
}

int WriteCommandDocs(std::span<const CommandSpec> commands, std::span<char* const> arguments) {
    // The span holds the three arguments alone, without the program's name: manual page,
    // completion script, date.
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: vyrncal_docs MANUAL_PAGE COMPLETION DATE\n");
        return kExitUsage;
    }
    const std::pair<const char*, std::string> files[] = {
        {arguments[0], CommandManualPage(commands, VYRN_VERSION, arguments[2])},
        {arguments[1], CommandBashCompletion(commands)},
    };
    for (const auto& [path, text] : files) {
        // Binary mode writes the line ends as they are in the text, on Windows too.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing writes out what is still buffered, so a full disk may show only now. The test
        // below also covers a failed open, after which the stream ignores the output.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vyrncal_docs: cannot write %s: %s\n", path, std::strerror(errno));
            // The first failure ends the run: a manual page already written stays, and a
            // completion script after it is not attempted.
            return kExitFailed;
        }
    }
    return kExitDone;
}
