#include "cli/DeviceCommands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/replay/TracedBackend.h"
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

int WithDeviceBackend(const ParsedCommand& command, const std::function<int(HidBackend&)>& action) {
    const std::string_view device = command.Operand(0);
    if (device != ThrottleProgram::kName && device != JoystickProgram::kName) {
        return kExitUsage;
    }
    const bool bSimulate = command.Has("--simulate");
    const std::string replayPath = command.Value("--replay").value_or("");
    const std::string recordPath = command.Value("--record").value_or("");
    if (bSimulate && !replayPath.empty()) {
        return UsageError(command.spec, "--simulate and --replay cannot go together");
    }
    HidrawBackend hidraw;
    SimHidBackend simulated;
    if (bSimulate) {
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
        simulated.Attach(model, {.path = KeptDevicePath(*model)});
    }
    TracedBackend traced;
    std::string message;
    if (!traced.SetUp(bSimulate ? static_cast<HidBackend&>(simulated) : hidraw, replayPath,
                      recordPath, std::string("vyrncal ") + VYRN_VERSION, message)) {
        std::fprintf(stderr, "vyrncal: %s\n", message.c_str());
        return kExitFailed;
    }
    const int status = action(traced.Backend());
    if (!traced.Finish(message)) {
        // A restore that wrote the device must not say that nothing happened.
        std::fprintf(
            stderr, "vyrncal: %s; %s\n", message.c_str(),
            status == kExitDone ? "the command itself was done" : "the command failed too");
        return status == kExitDone ? kExitRecordingIncomplete : status;
    }
    return status;
}

int RunDump(const ParsedCommand& command) {
    return WithDeviceBackend(command, [&](HidBackend& b) {
        return DumpCalibration(b, command.Operand(0), command.Operand(1));
    });
}
