// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SafetyCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/DeviceCommands.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"
#include "device/StatePaths.h"
#include "fileio/FileRead.h"

namespace {

void PrintChanges(const std::vector<FieldChange>& changes, const char* none) {
    if (changes.empty()) {
        std::printf("%s\n", none);
    }
    for (const FieldChange& change : changes) {
        std::printf("%s: %s -> %s\n", change.name.c_str(), change.before.c_str(),
                    change.after.c_str());
    }
}

// What a restore of file writes into the device's write area: a backup's own
// bytes, or the record loaded from a dump or defaults file as the tool
// encodes it. The file is read once (a pipe has its bytes only once).
// Nothing, with the reason on standard error, for a file that does not load,
// sets no field of the device, or is a backup of the other device. bBackup
// tells a backup from a dump or defaults file.
std::optional<std::vector<uint8_t>> RestoreBytes(DeviceDescription& device, const char* file,
                                                 bool& bBackup) {
    bBackup = false;
    std::string text;
    if (!ReadWholeFile(file, text)) {
        if (errno == ETIMEDOUT) {
            std::fprintf(stderr, "vyrncal: nothing came through %s: no program writes to it\n",
                         file);
        } else {
            Fail("load", file);
        }
        return std::nullopt;
    }
    if (const std::optional<BackupHeader> backup = ParseBackupHeader(text)) {
        const EepromArea write = device.WriteArea();
        if (backup->device != device.Name() || !backup->area.Contains(write)) {
            std::fprintf(stderr, "vyrncal: %s is a backup of the %s, not of the %s\n", file,
                         backup->device.c_str(), device.Name());
            return std::nullopt;
        }
        const auto first = backup->bytes.begin() + (write.first - backup->area.first);
        bBackup = true;
        return std::vector<uint8_t>(first, first + write.count);
    }
    if (StartsAsBackup(text)) {
        std::fprintf(stderr, "vyrncal: %s is a damaged backup: its bytes are not all there\n",
                     file);
        return std::nullopt;
    }
    if (device.LoadText(text) == 0) {
        std::fprintf(stderr,
                     "vyrncal: %s sets no field of the %s: it is empty or holds none of "
                     "its keys\n",
                     file, device.Name());
        return std::nullopt;
    }
    return device.WriteAreaImage();
}

// A yes typed on standard input; anything else, the end of the input too, is no.
bool AskOnTerminal(const std::string& question) {
    std::fprintf(stderr, "vyrncal: %s [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[16] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return false;
    }
    const std::string word(answer, std::strcspn(answer, "\r\n"));
    return word == "y" || word == "Y" || word == "yes";
}

// What the device holds now in area.
std::optional<std::vector<uint8_t>> ReadArea(CommandLineLink& link, const EepromArea& area) {
    std::vector<uint8_t> bytes(area.count);
    if (!link.ReadEepromForCheck(area.first, area.count, bytes)) {
        std::fprintf(stderr, "vyrncal: Cannot read EEPROM!\n");
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

int RestoreCalibration(HidBackend& backend, std::string_view deviceName, const char* file,
                       bool bDryRun,
                       const std::function<bool(const std::string& question)>& askToWrite) {
    return WithDevice(deviceName, [&](DeviceDescription& device) {
        bool bBackup = false;
        const std::optional<std::vector<uint8_t>> bytes = RestoreBytes(device, file, bBackup);
        if (!bytes) {
            std::fprintf(stderr, "vyrncal: nothing written\n");
            return kExitFailed;
        }
        CommandLineLink link(backend, device.VendorProductWord());
        if (!ConnectToDevice(link, device)) {
            std::fprintf(stderr, "vyrncal: nothing written\n");
            return kExitFailed;
        }
        // The write area as it lies in the dump area, which the backup reads.
        const auto writeArea = [&](std::span<const uint8_t> dumpArea) {
            return dumpArea.subspan(device.WriteArea().first - device.DumpArea().first,
                                    device.WriteArea().count);
        };
        if (bDryRun) {
            const std::optional<std::vector<uint8_t>> dumpArea = ReadArea(link, device.DumpArea());
            if (!dumpArea) {
                std::fprintf(stderr, "vyrncal: nothing written\n");
                return kExitFailed;
            }
            PrintChanges(ChangedAreaFields(device, writeArea(*dumpArea), *bytes),
                         "The device already holds this calibration.");
            return kExitDone;
        }
        // A backup made of a blank device would erase the calibration.
        if (bBackup &&
            std::all_of(bytes->begin(), bytes->end(), [](uint8_t b) { return b == 0xFF; })) {
            const std::string question = std::string(file) +
                                         " holds an erased EEPROM: every byte is 0xFF. Write "
                                         "it to the " +
                                         device.Name() + " anyway?";
            if (!(askToWrite ? askToWrite(question) : AskOnTerminal(question))) {
                std::fprintf(stderr, "vyrncal: nothing written\n");
                return kExitFailed;
            }
        }
        // The backup's read, made under the device's lock, also tells what
        // the restore changed: the device is read once, and no other writer
        // can come between that read and this write.
        const GuardedWriteOutcome outcome = WriteCalibrationGuarded(
            link, {device, device.WriteArea().first, *bytes, "vyrncal", 0, nullptr});
        switch (outcome.result) {
            case GuardedWriteOutcome::Result::Written:
                std::printf("Restored the %s's calibration from %s.\n", device.Name(), file);
                std::printf("What it held before is saved in %s.\n", outcome.backupPath.c_str());
                // A restore is written only after its backup, so the read is there.
                PrintChanges(ChangedAreaFields(device, writeArea(outcome.dumpAreaBefore), *bytes),
                             "Nothing changed.");
                return kExitDone;
            case GuardedWriteOutcome::Result::NotWritten:
            case GuardedWriteOutcome::Result::DeviceBusy:
                std::fprintf(stderr, "vyrncal: %s\n", outcome.problem.c_str());
                return kExitFailed;
            case GuardedWriteOutcome::Result::WriteFailed:
            case GuardedWriteOutcome::Result::CheckFailed:
                std::fprintf(stderr, "vyrncal: Cannot write EEPROM!\n%s\n",
                             outcome.Detail().c_str());
                std::fprintf(stderr, "vyrncal: the calibration may be written only in part\n");
                return kExitFailed;
            case GuardedWriteOutcome::Result::Unchanged:
                std::fprintf(stderr, "vyrncal: Cannot write EEPROM!\n%s\n",
                             outcome.Detail().c_str());
                return kExitFailed;
        }
        return kExitFailed;
    });
}

int VerifyCalibration(HidBackend& backend, std::string_view deviceName, const char* file) {
    return WithDevice(deviceName, [&](DeviceDescription& device) {
        bool bBackup = false;
        const std::optional<std::vector<uint8_t>> bytes = RestoreBytes(device, file, bBackup);
        if (!bytes) {
            return kExitFailed;
        }
        CommandLineLink link(backend, device.VendorProductWord());
        std::optional<std::vector<uint8_t>> held;
        if (!ConnectToDevice(link, device) || !(held = ReadArea(link, device.WriteArea()))) {
            return kExitFailed;
        }
        const std::vector<FieldChange> changes = ChangedAreaFields(device, *held, *bytes);
        if (changes.empty()) {
            std::printf("The %s holds the calibration of %s.\n", device.Name(), file);
            return kExitDone;
        }
        std::printf("The %s holds another calibration than %s (device -> file):\n", device.Name(),
                    file);
        PrintChanges(changes, "");
        return kExitFailed;
    });
}

int DiffCalibrationFiles(std::string_view deviceName, const char* fileA, const char* fileB) {
    return WithDevice(deviceName, [&](auto& first) {
        std::remove_reference_t<decltype(first)> second;
        if (!first.Load(fileA)) {
            return Fail("load", fileA);
        }
        if (!second.Load(fileB)) {
            return Fail("load", fileB);
        }
        const std::vector<FieldChange> changes = ChangedRecordFields(first, second);
        for (const FieldChange& change : changes) {
            std::printf("%s: %s %s\n", change.name.c_str(), change.before.c_str(),
                        change.after.c_str());
        }
        return changes.empty() ? kExitDone : kExitFailed;
    });
}

int ListCalibrationBackups() {
    const std::string folder = BackupFolder();
    // A folder others may change could hold backups they planted.
    if (std::string reason; !MakePrivateFolder(folder, reason)) {
        std::fprintf(stderr, "vyrncal: %s\n", reason.c_str());
        return kExitFailed;
    }
    // Real devices' backups first; those of simulated and replayed devices
    // after them, each line naming the device it was read from.
    std::vector<BackupListing> backups = ListBackups(folder);
    const std::vector<BackupListing> simulated = ListBackups(SimulatedBackupFolder());
    backups.insert(backups.end(), simulated.begin(), simulated.end());
    if (backups.empty()) {
        std::printf("No backups in %s.\n", folder.c_str());
    }
    for (const BackupListing& backup : backups) {
        const std::string serial =
            backup.header.serialNumber ? HexValue(*backup.header.serialNumber, 4) : "-";
        std::printf("%s  %-8s  %-23s  SerialNum %-10s  from %s  %s\n", backup.header.made.c_str(),
                    backup.header.device.c_str(), backup.header.program.c_str(), serial.c_str(),
                    PrintableText(backup.header.devicePath).c_str(), backup.path.c_str());
    }
    return kExitDone;
}

int RunRestore(const ParsedCommand& command) {
    return WithDeviceBackend(command, [&](HidBackend& b) {
        return RestoreCalibration(b, command.Operand(0), command.Operand(1),
                                  command.Has("--dry-run"));
    });
}

int RunVerify(const ParsedCommand& command) {
    return WithDeviceBackend(command, [&](HidBackend& b) {
        return VerifyCalibration(b, command.Operand(0), command.Operand(1));
    });
}

int RunDiff(const ParsedCommand& command) {
    return DiffCalibrationFiles(command.Operand(0), command.Operand(1), command.Operand(2));
}

int RunBackups(const ParsedCommand&) {
    return ListCalibrationBackups();
}
