// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/dialog/DeviceDialogSteps.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "devicelink/DeviceLink.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/Utf8.h"

// Carries out a dialog's device operations and puts their results into words for the user. A dump
// goes from the link into a buffer and from there to a file the user picks. A write goes through
// WriteCalibrationGuarded(), whose outcome sets the closing status text, may bring up an error box
// and is returned to the caller. One success is remembered for the life of the object.
void DeviceDialogSteps::ReadEepromToFile() {
    ui::SaveFileSettings settings;
    settings.initialFileName = ui::ToQString(m_device.DumpFileName());
    const QString caption = m_dialog.windowTitle().left(259);

    const EepromArea area = m_device.DumpArea();
    std::vector<uint8_t> bytes(area.count);
    // The device is read before the user is asked for a path, so a failed read asks for no file
    // name. A cancelled path question ends the method without a message.
    if (!m_link.ReadEeprom(area.first, area.count, bytes)) {
        m_dialog.ShowMessage(QStringLiteral("Cannot read EEPROM!"), caption,
                             ui::MessageIcon::Error);
    } else if (const std::optional<QString> path = m_dialog.AskSavePath(settings)) {
        // The dump shows the device's values; the calibration keeps its own.
        if (m_device.SaveDump(ui::ToUtf8(*path), bytes) != 1) {
            // Taken at once, because building the strings and showing the box below may change
            // errno.
            const int error = errno;
            m_dialog.ShowMessage(QStringLiteral("Cannot save file to disk."), caption,
                                 ui::MessageIcon::Error, ui::ToQString(std::strerror(error)));
        }
    }
}

namespace {

QString OutcomeStatus(const GuardedWriteOutcome& outcome, const char* pszDeviceName) {
    // There is no default case, so that a compiler can warn when a new Result has no text here.
    switch (outcome.result) {
        case GuardedWriteOutcome::Result::Written:
            return QStringLiteral("Calibration written. Unplug the %1.")
                .arg(QString::fromUtf8(pszDeviceName));
        case GuardedWriteOutcome::Result::NotWritten:
            return QStringLiteral("Nothing was written: the calibration could not be backed up.");
        case GuardedWriteOutcome::Result::DeviceBusy:
            return QStringLiteral("Nothing was written: another program is writing the %1.")
                .arg(QString::fromUtf8(pszDeviceName));
        case GuardedWriteOutcome::Result::WriteFailed:
            return QStringLiteral("The calibration was not written.");
        case GuardedWriteOutcome::Result::CheckFailed:
            return QStringLiteral("The calibration did not read back as written.");
        case GuardedWriteOutcome::Result::Unchanged:
            return QStringLiteral("The %1 did not take the calibration; it is unchanged.")
                .arg(QString::fromUtf8(pszDeviceName));
    }
    // Reached only by a value that is none of the enumerators; the status line is then given an
    // empty text.
    return {};
}

}  // namespace

GuardedWriteOutcome DeviceDialogSteps::WriteCalibration(uint32_t address,
                                                        std::span<const uint8_t> bytes) {
    const QString caption = m_dialog.windowTitle();
    ui::SetStatusText(m_dialog, m_nStatusId, QStringLiteral("Writing the calibration…"));
    // The request refers to m_device, the caller's bytes and the local caption rather than owning
    // them, so it must not be kept beyond this call.
    const GuardedWriteRequest request{
        m_device,
        address,
        bytes,
        m_device.ProgramName(),
        m_backupTime,
        [&](const std::string& reason) {
            // Yes lets the write go on without a backup; no ends it as NotWritten.
            return m_dialog.AskYesNo(ui::ToQString("Cannot back up the current calibration: " +
                                                   reason + ". Write the new calibration anyway?"),
                                     caption);
        }};
    const GuardedWriteOutcome outcome = WriteCalibrationGuarded(m_link, request);
    // Once true it stays true: a Written outcome followed by a CheckFailed one still leaves it
    // set.
    m_bCalibrationWritten = m_bCalibrationWritten || outcome.Succeeded();
    ui::SetStatusText(m_dialog, m_nStatusId, OutcomeStatus(outcome, m_device.Name()));
    // A busy device shows the problem alone, since nothing was written that would need restoring.
    // NotWritten gets no box: the user has just chosen it in the question above. Written is told
    // by the status line only.
    if (outcome.result == GuardedWriteOutcome::Result::DeviceBusy) {
        m_dialog.ShowMessage(ui::ToQString(outcome.problem), caption, ui::MessageIcon::Error);
    } else if (outcome.result == GuardedWriteOutcome::Result::WriteFailed ||
               outcome.result == GuardedWriteOutcome::Result::CheckFailed ||
               outcome.result == GuardedWriteOutcome::Result::Unchanged) {
        // These three results come after a write was tried, so the box carries Detail() with the
        // backup and the command that restores it.
        m_dialog.ShowMessage(QStringLiteral("Cannot write EEPROM!"), caption,
                             ui::MessageIcon::Error, ui::ToQString(outcome.Detail()));
    }
    return outcome;
}

void DeviceDialogSteps::ShowDebugMessage(const std::string& text, const std::string& detail) {
    m_dialog.ShowMessage(ui::ToQString(text), QStringLiteral("Debug"), ui::MessageIcon::None,
                         ui::ToQString(detail));
}
