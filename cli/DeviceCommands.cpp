#include "cli/DeviceCommands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/SimulatedEeprom.h"
#include "simdevice/ThrottleModel.h"

bool ConnectToDevice(CommandLineLink& link, const DeviceDescription& device) {
    link.DiscoverDevice();
    if (!link.IsDeviceReady()) {
        std::fprintf(stderr, "vyrncal: no %s is plugged in\n", device.Name());
        return false;
    }
    return link.IsConnected();  // a failed open has said why
}

int DumpCalibration(HidBackend& backend, std::string_view programName, const char* outPath) {
    return WithProgram(programName, [&](auto& program) {
        const DeviceDescription& device = program.description;
        // The lines the EEPROM does not hold come from the defaults file in the
        // working directory, as in the tool; without one, from the start values.
        program.Load(device.DefaultsFileName());
        CommandLineLink link(backend, device.VendorProductWord());
        if (!ConnectToDevice(link, device)) {
            return kExitFailed;
        }
        const EepromArea area = device.DumpArea();
        std::vector<uint8_t> image(area.count);
        if (!link.ReadEeprom(area.first, area.count, image)) {
            std::fprintf(stderr, "vyrncal: Cannot read EEPROM!\n");
            return kExitFailed;
        }
        if (!device.SaveDump(outPath, image)) {
            return Fail("write", outPath);
        }
        return kExitDone;
    });
}

int WithDeviceBackend(std::string_view device, bool bSimulate,
                      const std::function<int(HidBackend&)>& action) {
    if (device != ThrottleProgram::kName && device != JoystickProgram::kName) {
        return kExitUsage;
    }
    if (!bSimulate) {
        HidrawBackend hidraw;
        return action(hidraw);
    }
    std::string reason;
    std::shared_ptr<FirmwareModel> model;
    if (device == ThrottleProgram::kName) {
        model = MakeKeptSimulatedDevice<ThrottleModel>(reason);
    } else {
        model = MakeKeptSimulatedDevice<JoystickModel>(reason);
    }
    if (!model) {
        std::fprintf(stderr, "vyrncal: %s\n", reason.c_str());
        return kExitFailed;
    }
    SimHidBackend simulated;
    simulated.Attach(model);
    return action(simulated);
}

int RunDump(const ParsedCommand& command) {
    return WithDeviceBackend(command.Operand(0), command.Has("--simulate"), [&](HidBackend& b) {
        return DumpCalibration(b, command.Operand(0), command.Operand(1));
    });
}
