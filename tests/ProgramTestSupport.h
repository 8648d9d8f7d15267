// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of both programs' dialogs share: knowing which report of a
// simulated device a dialog has taken, and which of its controls show.

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "device/Backup.h"
#include "device/StatePaths.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/ui/DialogBase.h"

// A program's dialog whose capture step also keeps the sequence number that
// the simulated device puts into bytes 1 to 4 of each ordinary report, so that
// a test can wait until the dialog has taken a report made after a move.
template <class Dialog>
class SequencedDialog : public Dialog {
public:
    using Dialog::Dialog;

    std::atomic<int64_t> lastSequence{-1};

protected:
    void OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead) override {
        Dialog::OnInputReport(buffer, bytesRead);
        if (bytesRead >= 5 && buffer[0] != kReplyReportId) {
            lastSequence = buffer[1] | (buffer[2] << 8) | (buffer[3] << 16) |
                           (static_cast<int64_t>(buffer[4]) << 24);
        }
    }
};

inline int CountShown(const ui::DialogBase& dialog, std::span<const int> ids) {
    int shown = 0;
    for (int id : ids) {
        shown += dialog.IsControlVisible(id) ? 1 : 0;
    }
    return shown;
}

// The one control of ids that shows; 0 for none, -1 for more than one.
inline int OnlyShown(const ui::DialogBase& dialog, std::span<const int> ids) {
    int shown = 0;
    for (int id : ids) {
        if (dialog.IsControlVisible(id)) {
            shown = shown == 0 ? id : -1;
        }
    }
    return shown;
}

// The bytes of the one backup in the state folder; empty when there is not
// exactly one.
inline std::vector<uint8_t> OnlyBackupBytes() {
    // A simulated device's backups are kept apart from a real one's; the
    // device of the kernel tests is a real one to the tools.
    std::vector<BackupListing> backups = ListBackups(SimulatedBackupFolder());
    for (BackupListing& backup : ListBackups(BackupFolder())) {
        backups.push_back(std::move(backup));
    }
    return backups.size() == 1 ? backups[0].header.bytes : std::vector<uint8_t>();
}
