// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of vyrncal that work on calibration text files. Each takes its
// parsed command line and returns the exit status.

#include "cli/CommandLine.h"

// convert throttle|joystick IN OUT: IN loaded, written to OUT by the program's writer.
int RunConvert(const ParsedCommand& command);

// image throttle|joystick FILE [--table]: the EEPROM image the loaded record encodes to.
int RunImage(const ParsedCommand& command);
