#pragma once

// The commands of vyrncal that work on calibration text files. Each takes the
// arguments after its name and returns the exit status.

#include <span>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the reason is on standard error
inline constexpr int kExitUsage = 2;   // bad arguments: the caller shows the usage

// check throttle|joystick FILE: every field after loading FILE as the defaults file.
int RunCheck(std::span<char* const> arguments);

// convert throttle|joystick IN OUT: IN loaded, written to OUT by the program's writer.
int RunConvert(std::span<char* const> arguments);

// image throttle|joystick FILE: the EEPROM image the loaded record encodes to.
int RunImage(std::span<char* const> arguments);
