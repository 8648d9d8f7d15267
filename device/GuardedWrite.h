// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The safety net around every calibration write: the device's calibration
// area saved as a backup before anything is written, and the written bytes
// read back and compared after. The write itself is the device link's, as it
// always was.

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceDescription.h"

class DeviceLink;

struct GuardedWriteOutcome {
    enum class Result {
        Written,      // written and read back equal
        NotWritten,   // the backup failed and the user chose not to write
        DeviceBusy,   // another program writes the device; nothing was written
        WriteFailed,  // the write did not go out whole
        CheckFailed,  // the read-back differs or the device did not answer it
        Unchanged,    // the read-back shows what the device held before the write
    };
    Result result = Result::Written;
    std::string backupPath;  // empty when no backup was saved
    std::string problem;     // what went wrong, for the message
    std::string restoreCommand;
    // The dump area as the backup read it under the lock: what the write
    // changed is told from it without reading the device again.
    std::vector<std::uint8_t> dumpAreaBefore;

    bool Succeeded() const { return result == Result::Written; }
    // The detail line under "Cannot write EEPROM!": what went wrong, where the
    // backup is and the command that puts it back.
    std::string Detail() const;
};

struct GuardedWriteRequest {
    const DeviceDescription& description;
    std::uint32_t address;  // of bytes[0], inside the write area
    std::span<const std::uint8_t> bytes;
    std::string program;   // named in the backup
    std::time_t when = 0;  // names the backup; 0: now
    // Asked when no backup could be made, with the reason; true writes anyway.
    std::function<bool(const std::string& reason)> writeWithoutBackup;
};

// Backup, write, read-back, all under the device's lock. Nothing outside the
// description's write area is ever written: a request that reaches beyond it
// writes nothing.
GuardedWriteOutcome WriteCalibrationGuarded(DeviceLink& link, const GuardedWriteRequest& request);

// The read-back's comparison: empty when equal, else which addresses differ,
// the first few of them.
std::string DescribeDifferences(std::uint32_t address, std::span<const std::uint8_t> expected,
                                std::span<const std::uint8_t> actual);
