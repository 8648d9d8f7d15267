#include "cli/SafetyCommands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/DeviceCommands.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"
#include "device/StatePaths.h"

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
// encodes it. Nothing, with the reason on standard error, for a file that
// does not load or a backup of the other device.
std::optional<std::vector<uint8_t>> RestoreBytes(DeviceDescription& device, const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && !in) {
        Fail("load", file);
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
        return std::vector<uint8_t>(first, first + write.count);
    }
    if (StartsAsBackup(text)) {
        std::fprintf(stderr, "vyrncal: %s is a damaged backup: its bytes are not all there\n",
                     file);
        return std::nullopt;
    }
    if (!device.Load(file)) {
        Fail("load", file);
        return std::nullopt;
    }
    return device.WriteAreaImage();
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
                       bool bDryRun) {
    return WithProgram(deviceName, [&](auto& program) {
        DeviceDescription& device = program.description;
        const std::optional<std::vector<uint8_t>> bytes = RestoreBytes(device, file);
        if (!bytes) {
            std::fprintf(stderr, "vyrncal: nothing written\n");
            return kExitFailed;
        }
        CommandLineLink link(backend, device.VendorProductWord());
        // One read serves the change listing and the backup, which holds the write area.
        std::optional<std::vector<uint8_t>> dumpArea;
        if (!ConnectToDevice(link, device) || !(dumpArea = ReadArea(link, device.DumpArea()))) {
            std::fprintf(stderr, "vyrncal: nothing written\n");
            return kExitFailed;
        }
        const auto before = std::span<const uint8_t>(*dumpArea).subspan(
            device.WriteArea().first - device.DumpArea().first, device.WriteArea().count);
        const std::vector<FieldChange> changes = ChangedAreaFields(device, before, *bytes);
        if (bDryRun) {
            PrintChanges(changes, "The device already holds this calibration.");
            return kExitDone;
        }
        const GuardedWriteOutcome outcome = WriteCalibrationGuarded(
            link, {device, device.WriteArea().first, *bytes, "vyrncal", 0, nullptr, *dumpArea});
        switch (outcome.result) {
            case GuardedWriteOutcome::Result::Written:
                std::printf("Restored the %s's calibration from %s.\n", device.Name(), file);
                std::printf("What it held before is saved in %s.\n", outcome.backupPath.c_str());
                PrintChanges(changes, "Nothing changed.");
                return kExitDone;
            case GuardedWriteOutcome::Result::NotWritten:
                std::fprintf(stderr, "vyrncal: %s\n", outcome.problem.c_str());
                return kExitFailed;
            case GuardedWriteOutcome::Result::WriteFailed:
            case GuardedWriteOutcome::Result::CheckFailed:
                std::fprintf(stderr, "vyrncal: Cannot write EEPROM!\n%s\n",
                             outcome.Detail().c_str());
                std::fprintf(stderr, "vyrncal: the calibration may be written only in part\n");
                return kExitFailed;
        }
        return kExitFailed;
    });
}

int VerifyCalibration(HidBackend& backend, std::string_view deviceName, const char* file) {
    return WithProgram(deviceName, [&](auto& program) {
        DeviceDescription& device = program.description;
        const std::optional<std::vector<uint8_t>> bytes = RestoreBytes(device, file);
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
    return WithProgram(deviceName, [&](auto& first) {
        decltype(first.description) second;
        if (!first.Load(fileA)) {
            return Fail("load", fileA);
        }
        if (!second.Load(fileB)) {
            return Fail("load", fileB);
        }
        const std::vector<FieldChange> changes = ChangedRecordFields(first.description, second);
        for (const FieldChange& change : changes) {
            std::printf("%s: %s %s\n", change.name.c_str(), change.before.c_str(),
                        change.after.c_str());
        }
        return changes.empty() ? kExitDone : kExitFailed;
    });
}

int ListCalibrationBackups() {
    const std::string folder = BackupFolder();
    const std::vector<BackupListing> backups = ListBackups(folder);
    if (backups.empty()) {
        std::printf("No backups in %s.\n", folder.c_str());
    }
    for (const BackupListing& backup : backups) {
        const std::string serial =
            backup.header.serialNumber ? HexValue(*backup.header.serialNumber, 4) : "-";
        std::printf("%s  %-8s  %-23s  SerialNum %-10s  %s\n", backup.header.made.c_str(),
                    backup.header.device.c_str(), backup.header.program.c_str(), serial.c_str(),
                    backup.path.c_str());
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
