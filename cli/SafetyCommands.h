// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of vyrncal that undo and check calibration writes: restore,
// verify, diff and backups. Each Run* takes the parsed command line; the
// functions below them take what it holds (the tests call them with a
// simulated backend).

#include <functional>
#include <string>
#include <string_view>

class HidBackend;
class ParsedCommand;

// restore throttle|joystick FILE [--simulate] [--dry-run]
int RunRestore(const ParsedCommand& command);
// verify throttle|joystick FILE [--simulate]
int RunVerify(const ParsedCommand& command);
// diff throttle|joystick FILE_A FILE_B
int RunDiff(const ParsedCommand& command);
// backups
int RunBackups(const ParsedCommand& command);

// Writes the device's calibration write area from file: a backup's own bytes,
// or what the tool encodes from a dump or defaults file. A backup of what the
// device holds comes first, the read-back check after; then the fields that
// changed. bDryRun only prints what would change. A backup whose bytes are
// all 0xFF, what an erased EEPROM holds, is written only when askToWrite says
// yes to the question it is given; without one, the user is asked on the
// terminal.
int RestoreCalibration(HidBackend& backend, std::string_view device, const char* file, bool bDryRun,
                       const std::function<bool(const std::string& question)>& askToWrite = {});

// 0 when the device's write area holds what a restore of file would write,
// 1 with the fields that differ otherwise.
int VerifyCalibration(HidBackend& backend, std::string_view device, const char* file);

// The fields whose values differ between two files of the device, one a line.
int DiffCalibrationFiles(std::string_view device, const char* fileA, const char* fileB);

// The backups in the user's state folder, newest first.
int ListCalibrationBackups();
