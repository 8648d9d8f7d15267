// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FileCommands.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Devices.h"

namespace {

// Turns a calibration text file into another text file or into a printed EEPROM image. Both
// commands go through WithLoadedFile, which picks the device by the first operand and loads the
// second operand into it. The command's own step runs only after a successful load and returns the
// exit status.
constexpr std::size_t kTableBytesPerLine = 16;

// Every file command names the program, then the file to load, then what it
// needs besides.
template <typename Action>
int WithLoadedFile(const ParsedCommand& command, Action action) {
    const char* path = command.Operand(1);
    return WithDevice(command.Operand(0), [&](DeviceDescription& device) {
        if (!device.Load(path)) {
            return Fail("load", path);
        }
        return action(device);
    });
}

}  // namespace

int RunConvert(const ParsedCommand& command) {
    return WithLoadedFile(command, [&](const DeviceDescription& device) {
        if (!device.Save(command.Operand(2))) {
            return Fail("write", command.Operand(2));
        }
        return kExitDone;
    });
}

int RunImage(const ParsedCommand& command) {
    return WithLoadedFile(command, [&](const DeviceDescription& device) {
        const std::vector<std::uint8_t> image = device.EncodedImage();
        if (!command.Has("--table")) {
            // Empty before the first byte and a space from then on, so the line neither starts nor
            // ends with a blank.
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
                std::printf("%3u:", static_cast<unsigned>(device.DumpArea().first + i));
            }
            std::printf(" %02X", unsigned{image[i]});
            // The last byte closes its line too: 40 bytes give rows of 16, 16 and 8, while 32
            // bytes give two rows and no empty third.
            if (i % kTableBytesPerLine == kTableBytesPerLine - 1 || i + 1 == image.size()) {
                std::printf("\n");
            }
        }
        return kExitDone;
    });
}
