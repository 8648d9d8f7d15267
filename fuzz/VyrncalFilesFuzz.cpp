// SPDX-License-Identifier: GPL-3.0-or-later
// vyrncal's file commands (check, convert, image) on any file: the first byte
// picks the command, the program, the output and whether the file comes
// through a pipe (read once, its size unknown), the rest is the file. A file
// that loads makes every command succeed; convert's output loads back.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzPipe.h"
#include "cli/CheckCommand.h"
#include "cli/CommandLine.h"
#include "cli/FileCommands.h"

namespace {

using Command = int (*)(const ParsedCommand&);

int Run(Command command, std::vector<std::string> operands) {
    static constexpr CommandSpec kSpec{"fuzz", "", "", "", "", nullptr};
    ParsedCommand parsed(kSpec);
    parsed.operands = std::move(operands);
    return command(parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile input;
    static FuzzFile output;
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const FuzzInput fed(input, (choice & 0x80) != 0, data + 1, size - 1);
    const std::string& path = fed.Path();
    const std::string program = (choice & 1) != 0 ? "joystick" : "throttle";
    switch (((choice & 0x7F) >> 1) % 3) {
        case 0:
            if (Run(RunCheck, {program, path}) != kExitDone) {
                std::abort();
            }
            break;
        case 1:
            if (Run(RunImage, {program, path}) != kExitDone) {
                std::abort();
            }
            break;
        default: {
            if (Run(RunConvert, {program, path, output.Path()}) != kExitDone ||
                Run(RunCheck, {program, output.Path()}) != kExitDone) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
