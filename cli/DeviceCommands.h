#pragma once

// The commands of vyrncal that talk to a device. Each takes the arguments
// parsed command line and returns the exit status.

#include <span>

#include "cli/Programs.h"

class HidBackend;

// dump throttle|joystick OUT [--simulate]: the device's calibration area saved
// as OUT, as the tool's READ EEPROM saves it.
int RunDump(const ParsedCommand& command);

// The dump against a given backend (the tests use a simulated one).
int DumpCalibration(HidBackend& backend, std::string_view program, const char* outPath);
