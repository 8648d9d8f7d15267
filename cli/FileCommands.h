#pragma once

// The commands of vyrncal that work on calibration text files. Each takes the
// arguments after its name and returns the exit status.

#include <span>

#include "cli/Programs.h"

// check throttle|joystick FILE: every field after loading FILE as the defaults file.
int RunCheck(std::span<char* const> arguments);

// convert throttle|joystick IN OUT: IN loaded, written to OUT by the program's writer.
int RunConvert(std::span<char* const> arguments);

// image throttle|joystick FILE: the EEPROM image the loaded record encodes to.
int RunImage(std::span<char* const> arguments);
