// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of vyrncal that talk to a device. Each takes the parsed
// command line and returns the exit status.

#include <functional>
#include <span>
#include <string_view>

#include "cli/CommandLineLink.h"
#include "cli/Devices.h"

class HidBackend;

// dump throttle|joystick OUT [--simulate | --replay FILE] [--record FILE]: the
// device's calibration area saved as OUT, as the tool's READ EEPROM saves it.
int RunDump(const ParsedCommand& command);

// The dump against a given backend (the tests use a simulated one).
int DumpCalibration(HidBackend& backend, std::string_view program, const char* outPath);

// Finds and opens the device; false, with the reason on standard error, when
// it is not plugged in or cannot be opened.
bool ConnectToDevice(CommandLineLink& link, const DeviceDescription& device);

// Runs action for the device the command's first operand names: on the
// system's hidraw devices, with --simulate on the simulated device (its EEPROM
// kept in the user's state folder, as the tools keep it), with --replay on the
// device recorded in that file; --record records the traffic in its file.
// Returns kExitUsage for another name or --simulate with --replay,
// kExitFailed when the simulated device's EEPROM file, the recording or the
// replay cannot be used, and kExitRecordingIncomplete when the action
// succeeded but its recording could not be written whole.
int WithDeviceBackend(const ParsedCommand& command, const std::function<int(HidBackend&)>& action);
