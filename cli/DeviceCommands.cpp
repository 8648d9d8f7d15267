#include "cli/DeviceCommands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLineLink.h"
#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

int DumpCalibration(HidBackend& backend, std::string_view programName, const char* outPath) {
    return WithProgram(programName, [&](auto& program) {
        using Program = std::remove_reference_t<decltype(program)>;
        // The lines the EEPROM does not hold come from the defaults file in the
        // working directory, as in the tool; without one, from the start values.
        program.Load(Program::kDefaultsFileName);
        CommandLineLink link(backend, Program::kVendorProductWord);
        link.DiscoverDevice();
        if (!link.IsDeviceReady()) {
            std::fprintf(stderr, "vyrncal: no %s is plugged in\n", Program::kName);
            return kExitFailed;
        }
        if (!link.IsConnected()) {
            return kExitFailed;  // the open has said why
        }
        std::array<uint8_t, Program::kEepromCount> image{};
        if (!link.ReadEeprom(Program::kEepromAddress, Program::kEepromCount, image)) {
            std::fprintf(stderr, "vyrncal: Cannot read EEPROM!\n");
            return kExitFailed;
        }
        program.Decode(image);
        if (!program.Save(outPath)) {
            return Fail("write", outPath);
        }
        return kExitDone;
    });
}

int RunDump(const ParsedCommand& command) {
    const std::string_view program = command.Operand(0);
    if (!command.Has("--simulate")) {
        HidrawBackend hidraw;
        return DumpCalibration(hidraw, program, command.Operand(1));
    }
    SimHidBackend simulated;
    if (program == ThrottleProgram::kName) {
        simulated.Attach(std::make_shared<ThrottleModel>());
    } else if (program == JoystickProgram::kName) {
        simulated.Attach(std::make_shared<JoystickModel>());
    }
    return DumpCalibration(simulated, program, command.Operand(1));
}
