#pragma once

// The commands of vyrncal that talk to a device. Each takes the arguments
// after its name and returns the exit status.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/Programs.h"
#include "devicelink/DeviceLink.h"

class HidBackend;

// dump throttle|joystick OUT [--simulate]: the device's calibration area saved
// as OUT, as the tool's READ EEPROM saves it.
int RunDump(std::span<char* const> arguments);

// The dump against a given backend (the tests use a simulated one).
int DumpCalibration(HidBackend& backend, std::string_view program, const char* outPath);

// The device link as the command line uses it: its messages go to standard
// error.
class CommandLineLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~CommandLineLink() override { CloseDevice(); }

    // Finds and opens the device; false, with the reason on standard error,
    // when it is not plugged in or cannot be opened.
    bool Connect(const DeviceDescription& device);

protected:
    void ShowDebugMessage(const std::string& text, const std::string& detail) override;
};

// Runs action on the system's hidraw devices, or with bSimulate on the
// simulated device named (its EEPROM kept in the user's state folder).
// Returns kExitUsage for another name, kExitFailed when the simulated device's
// EEPROM file cannot be used.
int WithDeviceBackend(std::string_view device, bool bSimulate,
                      const std::function<int(HidBackend&)>& action);
