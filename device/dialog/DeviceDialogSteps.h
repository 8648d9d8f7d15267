// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps both tools' dialogs take with their device in the same way: the
// READ EEPROM dump to a file, the guarded calibration write with its messages,
// and the "Debug" message of the device link. Each dialog holds one, made on
// itself, its link, its device's description and the id of its status line.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "device/DeviceDescription.h"
#include "device/GuardedWrite.h"
#include "platform/ui/DialogBase.h"

class DeviceLink;

class DeviceDialogSteps {
public:
    DeviceDialogSteps(ui::DialogBase& dialog, DeviceLink& link, const DeviceDescription& device,
                      int nStatusId)
        : m_dialog(dialog), m_link(link), m_device(device), m_nStatusId(nStatusId) {}

    // Reads the dump area and saves what it holds where the user chooses, as
    // the device's file; the dialog's record is left as it was.
    void ReadEepromToFile();

    // The calibration write with its backup before and its read-back after;
    // tells the user when the write or its check failed (with where the
    // backup is) and asks before writing without a backup. The status line
    // says that the write runs, and then how it ended.
    GuardedWriteOutcome WriteCalibration(uint32_t address, std::span<const uint8_t> bytes);

    void ShowDebugMessage(const std::string& text, const std::string& detail);

    // True once a calibration was written and read back as written: what the
    // program tells apart from a recording of it that is incomplete.
    bool CalibrationWritten() const { return m_bCalibrationWritten; }

    // The time the backups are named after; 0, the default, takes the clock.
    // For pictures that must come out the same on every run.
    void SetBackupTime(std::time_t when) { m_backupTime = when; }

private:
    ui::DialogBase& m_dialog;
    DeviceLink& m_link;
    const DeviceDescription& m_device;
    const int m_nStatusId;
    std::time_t m_backupTime = 0;
    bool m_bCalibrationWritten = false;
};
