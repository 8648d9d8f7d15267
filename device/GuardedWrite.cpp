// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/GuardedWrite.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "device/Backup.h"
#include "device/DeviceLock.h"
#include "device/RestoreCommand.h"
#include "device/StatePaths.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Timing.h"
#include "platform/sync/Event.h"

namespace {

// Writes a calibration in a fixed order: check the range, take the device's lock, back up what the
// device holds, write, read back and compare. Each step that fails ends the write with its own
// result and a problem text, and the outcome gathers the backup's path, the restore command and
// the old bytes on the way. Those old bytes are used again at the end, to tell a device that
// ignored the write from one left in another state.
constexpr std::size_t kDifferencesNamed = 5;

// Backups of a simulated or replayed device go apart from real devices'.
std::string BackupFolderOf(const DeviceLink& link) {
    // Reach options are what marks a link as simulated or replayed; a link without them counts as
    // a real device.
    return link.ReachOptions().empty() ? BackupFolder() : SimulatedBackupFolder();
}

// Saves the backup of what the device holds now into outcome; false with the
// reason when it cannot be made.
bool BackUpDevice(DeviceLink& link, const GuardedWriteRequest& request,
                  GuardedWriteOutcome& outcome, std::string& reason) {
    const DeviceDescription& description = request.description;
    const EepromArea dump = description.DumpArea();
    std::vector<std::uint8_t> before(dump.count);
    // A device that is gone would keep the read busy through all its attempts.
    if (!link.IsConnected() || !link.ProbeDevicePresent()) {
        reason = "the device is not connected";
        return false;
    }
    if (!link.ReadEepromForCheck(dump.first, dump.count, before)) {
        reason = "the device did not answer the read of its calibration";
        return false;
    }
    const std::optional<std::string> path =
        SaveBackup(description, BackupFolderOf(link), request.program, link.DevicePath(), before,
                   request.when != 0 ? request.when : std::time(nullptr), reason);
    if (!path) {
        return false;
    }
    // The outcome is filled only once the backup is saved, so a non-empty backupPath means that a
    // backup exists. The caller relies on this.
    outcome.backupPath = *path;
    outcome.restoreCommand =
        RestoreCommand(VyrncalToName(), description.Name(), *path, link.ReachOptions());
    outcome.dumpAreaBefore = std::move(before);
    return true;
}

}  // namespace

std::string GuardedWriteOutcome::Detail() const {
    std::string detail = problem;
    // Unchanged comes first because a backup exists then too, and its restore command would be
    // needless. NotWritten and DeviceBusy without a backup add nothing, as no write was tried.
    if (result == Result::Unchanged) {
        detail += "\nThe device is unchanged: no restore is needed.";
    } else if (!backupPath.empty()) {
        detail += "\nBackup of the calibration before:\n" + backupPath +
                  "\nTo put it back, run:\n" + restoreCommand;
    } else if (result != Result::NotWritten && result != Result::DeviceBusy) {
        detail += "\nNo backup of the calibration before was made.";
    }
    return detail;
}

// An empty result means that the compared bytes agree, which the guarded write takes as success.
// Only the length both spans share is compared. Seven differing bytes from address 16 on give
// "Addresses 16, 17, 18, 19, 20 and 2 more do not hold what was written."
std::string DescribeDifferences(std::uint32_t address, std::span<const std::uint8_t> expected,
                                std::span<const std::uint8_t> actual) {
    std::vector<std::uint32_t> differing;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) {
            differing.push_back(address + static_cast<std::uint32_t>(i));
        }
    }
    if (differing.empty()) {
        return {};
    }
    std::string text = differing.size() == 1 ? "Address " : "Addresses ";
    for (std::size_t i = 0; i < differing.size() && i < kDifferencesNamed; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(differing[i]);
    }
    if (differing.size() > kDifferencesNamed) {
        text += " and " + std::to_string(differing.size() - kDifferencesNamed) + " more";
    }
    text += differing.size() == 1 ? " does not hold what was written."
                                  : " do not hold what was written.";
    return text;
}

GuardedWriteOutcome WriteCalibrationGuarded(DeviceLink& link, const GuardedWriteRequest& request) {
    const DeviceDescription& description = request.description;
    GuardedWriteOutcome outcome;
    const EepromArea wanted{static_cast<std::uint8_t>(request.address),
                            static_cast<std::uint16_t>(request.bytes.size())};
    // The first two tests use the request's own values because the casts above can wrap: address
    // 260 would become 4 and could seem to fit the area.
    if (request.address > 255 || request.bytes.size() > 256 ||
        !description.WriteArea().Contains(wanted)) {
        outcome.result = GuardedWriteOutcome::Result::NotWritten;
        outcome.problem = "The calibration does not fit the device's calibration area.";
        return outcome;
    }

    std::string reason;
    bool bBusy = false;
    // Held to the end: the read-back must see this write, and the next
    // writer's backup the calibration this one leaves. Where the state
    // folder cannot hold the lock it cannot hold a backup either: the user
    // is asked as for any backup that could not be made.
    const std::unique_ptr<FileLock> lock = LockDevice(
        link.DevicePath(), description.Name(), request.program, kDeviceLockWaitMs, reason, bBusy);
    if (bBusy) {
        outcome.result = GuardedWriteOutcome::Result::DeviceBusy;
        outcome.problem = "Nothing was written: " + reason + ".";
        return outcome;
    }

    // The return value is not needed, since backupPath shows whether it worked. Without a lock no
    // backup is tried, and reason still holds the lock's problem for the question below.
    if (lock) {
        BackUpDevice(link, request, outcome, reason);
    }
    // Going on without a backup takes a callback that agrees when given the reason; with no
    // callback set, nothing is written.
    if (outcome.backupPath.empty() &&
        (!request.writeWithoutBackup || !request.writeWithoutBackup(reason))) {
        outcome.result = GuardedWriteOutcome::Result::NotWritten;
        outcome.problem = "Nothing was written: " + reason + ".";
        return outcome;
    }

    const auto count = static_cast<std::uint32_t>(request.bytes.size());
    if (!link.WriteEeprom(request.address, count, request.bytes)) {
        outcome.result = GuardedWriteOutcome::Result::WriteFailed;
        outcome.problem = "The calibration did not reach the device.";
        return outcome;
    }
    // The device may take the time between two write commands over the last.
    SleepMs(kWriteCommandGapMs);
    // Only the written range is read back, so index 0 here is request.address, as in
    // request.bytes.
    std::vector<std::uint8_t> after(count);
    if (!link.ReadEepromForCheck(request.address, count, after)) {
        outcome.result = GuardedWriteOutcome::Result::CheckFailed;
        outcome.problem = "The device did not answer the check read after the write.";
        return outcome;
    }
    outcome.problem = DescribeDifferences(request.address, request.bytes, after);
    // A match returns with the result the outcome started with. This comes before the comparison
    // with the old bytes, so writing values the device already held counts as success, not as
    // Unchanged.
    if (outcome.problem.empty()) {
        return outcome;
    }
    const EepromArea dump = description.DumpArea();
    // The size test fails when no backup was made, as dumpAreaBefore is then empty, and Contains
    // keeps the offset within it. With a dump area from 0 and a write at 16, the comparison starts
    // at index 16. Every byte read must equal the old one: a partly changed range is CheckFailed,
    // and its detail then offers the restore.
    if (outcome.dumpAreaBefore.size() == dump.count && dump.Contains(wanted) &&
        std::equal(after.begin(), after.end(),
                   outcome.dumpAreaBefore.begin() + (request.address - dump.first))) {
        outcome.result = GuardedWriteOutcome::Result::Unchanged;
        outcome.problem =
            "The device did not take the calibration: it still holds what it "
            "held before.";
    } else {
        outcome.result = GuardedWriteOutcome::Result::CheckFailed;
    }
    return outcome;
}
