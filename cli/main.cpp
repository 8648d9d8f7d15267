// vyrncal: the calibration tools' work on files, from the command line, on the
// same code the tools run. Output is meant for people and scripts alike.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "cli/DeviceCommands.h"
#include "cli/FileCommands.h"

namespace {

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    int (*run)(std::span<char* const> arguments);
};

constexpr Command kCommands[] = {
    {"check", "throttle|joystick FILE",
     "load FILE as the program loads its defaults file; list every field,\n"
     "and on standard error every key the program does not know",
     RunCheck},
    {"convert", "throttle|joystick IN OUT",
     "load IN the same way and write it to OUT as the program saves a file", RunConvert},
    {"image", "throttle|joystick FILE",
     "load FILE the same way and print the EEPROM image it encodes to\n"
     "(throttle: 63 bytes from address 0; joystick: 18 bytes from address 110)",
     RunImage},
    {"dump", "throttle|joystick OUT [--simulate | --replay FILE] [--record FILE]",
     "read the device's calibration area (throttle: EEPROM 0 to 62; joystick: 110\n"
     "to 127) and save it as OUT, as the tool's READ EEPROM does; the lines the\n"
     "EEPROM does not hold come from the defaults file in the working directory.\n"
     "--simulate reads a simulated device instead, --replay the device recorded\n"
     "in FILE; --record records every report to and from the device in FILE",
     RunDump},
};

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream, "usage: vyrncal COMMAND ARGUMENTS...\n       vyrncal --help\n\n");
    for (const Command& command : kCommands) {
        std::fprintf(stream, "  vyrncal %.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.arguments.size()),
                     command.arguments.data());
        std::string_view summary = command.summary;
        while (!summary.empty()) {
            const std::size_t end = summary.find('\n');
            const std::string_view line = summary.substr(0, end);
            std::fprintf(stream, "      %.*s\n", static_cast<int>(line.size()), line.data());
            summary = end == std::string_view::npos ? std::string_view() : summary.substr(end + 1);
        }
    }
    std::fprintf(stream,
                 "\nExit status: 0 done, 1 failed (the reason on standard error), "
                 "2 bad arguments.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
    if (arguments.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string_view name = arguments[0];
    if (name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
    }
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (candidate.name == name) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        std::fprintf(stderr, "vyrncal: unknown command \"%.*s\"\n", static_cast<int>(name.size()),
                     name.data());
        PrintUsage(stderr);
        return kExitUsage;
    }
    const int status = command->run(arguments.subspan(1));
    if (status == kExitUsage) {
        PrintUsage(stderr);
        return status;
    }
    // Output that did not arrive (a full disk behind a redirection) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vyrncal: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return status;
}
