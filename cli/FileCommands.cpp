#include "cli/FileCommands.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Programs.h"

namespace {

constexpr std::size_t kTableBytesPerLine = 16;

// Every file command names the program, then the file to load, then what it
// needs besides.
template <typename Action>
int WithLoadedFile(const ParsedCommand& command, Action action) {
    const char* path = command.Operand(1);
    return WithProgram(command.Operand(0), [&](auto& program) {
        if (!program.Load(path)) {
            return Fail("load", path);
        }
        return action(program);
    });
}

}  // namespace

int RunConvert(const ParsedCommand& command) {
    return WithLoadedFile(command, [&](auto& program) {
        if (!program.Save(command.Operand(2))) {
            return Fail("write", command.Operand(2));
        }
        return kExitDone;
    });
}

int RunImage(const ParsedCommand& command) {
    return WithLoadedFile(command, [&](auto& program) {
        using Program = std::remove_reference_t<decltype(program)>;
        const std::vector<std::uint8_t> image = program.Image();
        if (!command.Has("--table")) {
            const char* separator = "";
            for (const std::uint8_t byte : image) {
                std::printf("%s%02X", separator, unsigned{byte});
                separator = " ";
            }
            std::printf("\n");
            return kExitDone;
        }
        // As the panels show the EEPROM: the decimal address of each line's first byte.
        for (std::size_t i = 0; i < image.size(); ++i) {
            if (i % kTableBytesPerLine == 0) {
                std::printf("%3u:", static_cast<unsigned>(Program::kEepromAddress + i));
            }
            std::printf(" %02X", unsigned{image[i]});
            if (i % kTableBytesPerLine == kTableBytesPerLine - 1 || i + 1 == image.size()) {
                std::printf("\n");
            }
        }
        return kExitDone;
    });
}
