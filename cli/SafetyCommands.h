#pragma once

// The commands of vyrncal that undo and check calibration writes: restore,
// verify, diff and backups. Each Run* takes the arguments after its name; the
// functions below them take the arguments already parsed (the tests call
// them with a simulated backend).

#include <span>
#include <string_view>

class HidBackend;

// restore throttle|joystick FILE [--simulate] [--dry-run]
int RunRestore(std::span<char* const> arguments);
// verify throttle|joystick FILE [--simulate]
int RunVerify(std::span<char* const> arguments);
// diff throttle|joystick FILE_A FILE_B
int RunDiff(std::span<char* const> arguments);
// backups
int RunBackups(std::span<char* const> arguments);

// Writes the device's calibration write area from file: a backup's own bytes,
// or what the tool encodes from a dump or defaults file. A backup of what the
// device holds comes first, the read-back check after; then the fields that
// changed. bDryRun only prints what would change.
int RestoreCalibration(HidBackend& backend, std::string_view device, const char* file,
                       bool bDryRun);

// 0 when the device's write area holds what a restore of file would write,
// 1 with the fields that differ otherwise.
int VerifyCalibration(HidBackend& backend, std::string_view device, const char* file);

// The fields whose values differ between two files of the device, one a line.
int DiffCalibrationFiles(std::string_view device, const char* fileA, const char* fileB);

// The backups in the user's state folder, newest first.
int ListCalibrationBackups();
