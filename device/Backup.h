// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The backup a tool makes of a device's calibration area before it writes a
// calibration: a text file in the dump format, so that it loads as a defaults
// file, with a comment block at its top that says when and from which device
// it was made and holds every byte read, so that a restore can put back
// exactly what was there.

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceDescription.h"

struct BackupHeader {
    std::string device;   // the description's name: "throttle"
    std::string made;     // local time, "2026-12-22 11:40:03 +0100"
    std::string program;  // the tool that made it
    std::string devicePath;
    std::uint32_t vendorProductWord = 0;
    std::optional<std::uint32_t> serialNumber;
    EepromArea area;
    std::vector<std::uint8_t> bytes;  // EEPROM area.first on
};

// The backup file's whole text.
std::string BackupText(const DeviceDescription& description, const BackupHeader& header);

// The comment block of a backup file; nothing when text is not a backup or
// its byte block is incomplete.
std::optional<BackupHeader> ParseBackupHeader(const std::string& text);

// True when text starts as a backup does, whether or not the rest is whole:
// a damaged backup must not pass for a dump file.
bool StartsAsBackup(const std::string& text);

// Reads the backup of description's device made at when from the dump-area
// bytes and saves it in folder (created 0700 when missing) as
// <name>-YYYYMMDD-HHMMSS.txt, or with -2, -3 ... when that name is taken. An
// existing file is never replaced, and a backup is there whole or not at all.
// Returns its path, or nothing with the reason.
std::optional<std::string> SaveBackup(const DeviceDescription& description,
                                      const std::string& folder, const std::string& program,
                                      const std::string& devicePath,
                                      std::span<const std::uint8_t> dumpArea, std::time_t when,
                                      std::string& reason);

struct BackupListing {
    std::string path;
    BackupHeader header;
    std::int64_t madeSeconds = 0;  // since the epoch
    int number = 1;                // 2, 3 ... for later backups of the same second
};

// Every backup in folder, newest first.
std::vector<BackupListing> ListBackups(const std::string& folder);
