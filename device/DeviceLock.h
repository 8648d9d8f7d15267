// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One writer per device at a time: the tools and vyrncal hold a device's lock
// across the backup, the write and the read-back of a calibration, so that two
// writers never interleave and every calibration they replace lands in a
// backup. The lock is a file in the state folder, named after the device.

#include <memory>
#include <string>

#include "fileio/FileLock.h"

// How long a second writer waits for the first before it gives up.
inline constexpr int kDeviceLockWaitMs = 3000;

// The lock file's name for the device at devicePath ("/dev/hidraw3",
// "sim:throttle:1"): the path with everything but letters, digits, '-' and
// '.' turned into '_', so that it names a file in the lock folder and no other.
std::string DeviceLockFileName(const std::string& devicePath);

// Takes the lock of the device at devicePath for program (named to a second
// writer), waiting up to waitMs: across programs for a real device and a
// kept simulated one ("sim:<model>"), within this program for a simulated
// device of its own backend ("sim:<model>:<id>"). Null when it cannot be had, with problem
// saying who holds the device (bBusy) or why the lock could not be used.
std::unique_ptr<FileLock> LockDevice(const std::string& devicePath, const std::string& deviceName,
                                     const std::string& program, int waitMs, std::string& problem,
                                     bool& bBusy);
