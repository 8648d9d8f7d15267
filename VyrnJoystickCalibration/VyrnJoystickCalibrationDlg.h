// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick tool's dialog: six steps, each but the last checking the
// stick's position before it lets the user on, while the reader thread keeps
// the latest readings and the captures of the centre and the four ends. After
// the fifth step the calibration is computed and written; the unplug returns
// the wizard to step 1 for the next joystick.

#include <QIcon>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "VyrnJoystickCalibration/JoystickCalibration.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"
#include "device/dialog/DeviceDialogSteps.h"
#include "device/dialog/DeviceWizard.h"
#include "devicelink/DeviceLink.h"
#include "platform/ui/DialogBase.h"

class CVyrnJoystickCalibrationDlg : public ui::DialogBase, public DeviceLink {
public:
    CVyrnJoystickCalibrationDlg(HidBackend& backend, ui::UserPrompts& prompts,
                                QWidget* parent = nullptr);
    ~CVyrnJoystickCalibrationDlg() override;

    const JoystickCalibrationData& CalibrationData() const { return m_CalibrationData; }
    JoystickCaptures Captures() const;

    // The device steps this dialog shares with the other tool's.
    DeviceDialogSteps& DeviceSteps() { return m_DeviceSteps; }

protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnTimer(int nIdEvent) override;
    void OnClose() override;
    void OnButtonClicked(int nId) override;

    void OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead) override;
    void OnDeviceOpened() override;
    void OnDeviceGone() override;
    void OnEepromRead(std::span<const uint8_t> bytes) override;
    void ShowDebugMessage(const std::string& text, const std::string& detail) override;

    void ComputeJoystickCalibration();
    // Encodes, shows the summary and writes with backup and read-back.
    GuardedWriteOutcome WriteJoystickCalibration();
    void OnReadEeprom();

    QIcon m_hIcon;
    JoystickCalibrationData m_CalibrationData{};
    // The record as start-up loaded it: each walk starts from it.
    JoystickCalibrationData m_StartRecord{};
    JoystickDescription m_Device{&m_CalibrationData};
    DeviceDialogSteps m_DeviceSteps;

    // Written by the reader thread, read by the user-interface thread: each a
    // single 16-bit value, so no lock is needed.
    std::atomic<uint16_t> m_wXCur{0}, m_wYCur{0};
    std::atomic<uint16_t> m_wXCentre, m_wYCentre;
    std::atomic<uint16_t> m_wXMin, m_wXMax, m_wYMin, m_wYMax;

    // The six steps with their checks and captures, the SPACE latch and the
    // status line.
    DeviceWizard m_Wizard;

    // The stick with the zone the step wants it in; after the computation
    // the centre, the ends reached and the centre area.
    ui::Readings StickReadings(std::optional<ui::ReadingSpan> targetX,
                               std::optional<ui::ReadingSpan> targetY) const;
    ui::Readings ResultReadings() const;
    bool m_bResultReady = false;

private:
    void SetCaptureStartValues();
    // Back to step 1 after the joystick went away, ready for the next one.
    void RestartWizard();
    void OnJoystickGone();
};
