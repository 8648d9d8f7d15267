// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceCommands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "startup/DeviceBackends.h"

// Runs a command against a device behind one of several HID backends. RunDump hands
// WithDeviceBackend an action; that function sets up the backend from the options, runs the action
// and then finishes the recording. The action here, DumpCalibration, connects, reads the EEPROM
// area and saves it. The backend has to stay alive until the action has returned, and the action's
// status is kept until the recording is finished.
bool ConnectToDevice(CommandLineLink& link, const DeviceDescription& device) {
    link.DiscoverDevice();
    if (!link.IsDeviceReady()) {
        std::fprintf(stderr, "vyrncal: no %s is plugged in\n", device.Name());
        return false;
    }
    return link.IsConnected();  // a failed open has said why
}

int DumpCalibration(HidBackend& backend, std::string_view programName, const char* outPath) {
    return WithDevice(programName, [&](DeviceDescription& device) {
        // The lines the EEPROM does not hold come from the defaults file in the
        // working directory, as in the tool; without one, from the start values.
        device.Load(device.DefaultsFileName());
        // The link closes the device in its destructor, so each return below leaves it closed.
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
            // Fail prints the text of errno, so nothing that may change errno can come between the
            // failed save and this call.
            return Fail("write", outPath);
        }
        return kExitDone;
    });
}

int WithDeviceBackend(const ParsedCommand& command, const std::function<int(HidBackend&)>& action) {
    const DeviceProfile* profile = FindProfile(command.Operand(0));
    if (profile == nullptr) {
        return kExitUsage;
    }
    // An option not given becomes an empty path, so --replay with an empty value passes the check
    // below as if it were absent.
    const BackendOptions options{command.Has("--simulate"), command.Value("--replay").value_or(""),
                                 command.Value("--record").value_or("")};
    if (options.bSimulate && !options.replayPath.empty()) {
        return UsageError(command.spec, "--simulate and --replay cannot go together");
    }
    DeviceBackends backends;
    std::string message;
    // The || keeps the order: SetUp runs only once AttachSimulated has succeeded, and a failure of
    // either ends the command before the action starts.
    if (!backends.AttachSimulated(
            options, [&] { return std::make_shared<FirmwareModel>(*profile); }, message) ||
        !backends.SetUp(options, std::string("vyrncal ") + VYRN_VERSION, message)) {
        std::fprintf(stderr, "vyrncal: %s\n", message.c_str());
        return kExitFailed;
    }
    const int status = action(backends.Backend());
    if (!backends.Finish(message)) {
        // A restore that wrote the device must not say that nothing happened.
        std::fprintf(
            stderr, "vyrncal: %s; %s\n", message.c_str(),
            status == kExitDone ? "the command itself was done" : "the command failed too");
        // Only a success is replaced: status 0 becomes kExitRecordingIncomplete, while a
        // kExitFailed from the action stays 1.
        return status == kExitDone ? kExitRecordingIncomplete : status;
    }
    return status;
}

int RunDump(const ParsedCommand& command) {
    return WithDeviceBackend(command, [&](HidBackend& b) {
        return DumpCalibration(b, command.Operand(0), command.Operand(1));
    });
}
