// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle tool's dialog: seven steps, each ended by SPACE, while the
// reader thread gathers the statistics of the five axes; at step 7 the
// calibration is computed and written, and the unplug of the throttle ends
// the program.

#include <QIcon>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "VyrnCalibration/ThrottleCalibration.h"
#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnCalibration/ThrottleDescription.h"
#include "device/dialog/DeviceDialogSteps.h"
#include "device/dialog/DeviceWizard.h"
#include "devicelink/DeviceLink.h"
#include "platform/ui/DialogBase.h"

class CVyrnCalibrationDlg : public ui::DialogBase, public DeviceLink {
public:
    CVyrnCalibrationDlg(HidBackend& backend, ui::UserPrompts& prompts, QWidget* parent = nullptr);
    ~CVyrnCalibrationDlg() override;

    const ThrottleCalibrationData& CalibrationData() const { return m_CalibrationData; }
    bool CalibrationDone() const { return m_bCalibrationDone; }
    ThrottleCaptureStats CaptureStats() const;

    // The device steps this dialog shares with the other tool's.
    DeviceDialogSteps& DeviceSteps() { return m_DeviceSteps; }

protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnTimer(int nIdEvent) override;
    void OnClose() override;
    void OnButtonClicked(int nId) override;

    void OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead) override;
    void OnReaderStart() override;
    void OnDeviceOpened() override;
    void OnDeviceGone() override;
    void OnRequestedEepromBytes(std::span<const uint8_t> bytes) override;
    void ShowDebugMessage(const std::string& text, const std::string& detail) override;

    void LoadThrottleDefaults();
    void ComputeThrottleCalibration();
    void ShowThrottleSummary();
    void OnWriteCalibration();
    // Encodes the calibration and writes it with its backup and read-back.
    GuardedWriteOutcome WriteThrottleCalibration();
    void OnReadEeprom();

    QIcon m_hIcon;
    ThrottleCalibrationData m_CalibrationData{};
    // The record and slew centres as start-up loaded them: a walk begun again
    // starts from them.
    ThrottleCalibrationData m_StartRecord{};
    uint16_t m_wStartSlewXCentre = kSlewCentreStart;
    uint16_t m_wStartSlewYCentre = kSlewCentreStart;
    ThrottleDescription m_Device{&m_CalibrationData};
    DeviceDialogSteps m_DeviceSteps;

    // Written by the reader thread, read by the user-interface thread: each a
    // single 16-bit value, so no lock is needed.
    std::atomic<uint16_t> m_wSlewXCentre{kSlewCentreStart};
    std::atomic<uint16_t> m_wSlewYCentre{kSlewCentreStart};
    std::atomic<uint16_t> m_wLTMin, m_wLTMax, m_wLTCur;
    std::atomic<uint16_t> m_wRTMin, m_wRTMax, m_wRTCur;
    std::atomic<uint16_t> m_wTrimMin, m_wTrimMax, m_wTrimCur;
    std::atomic<uint16_t> m_wSlewXMin, m_wSlewXMax;
    std::atomic<uint16_t> m_wSlewYMin, m_wSlewYMax;

    // The seven steps, the SPACE latch and the status line.
    DeviceWizard m_Wizard;

    bool m_bCalibrationDone = false;
    // False after a calibration write that did not reach the throttle: the
    // unplug then ends the program without claiming the calibration is done.
    bool m_bCalibrationWritten = true;

    // The throttle went away before step 7: the wizard waits for it, and SPACE
    // moves no step on until it is back.
    bool m_bDeviceGone = false;
    // The calibration has been written or given up; the unplug watch runs.
    bool m_bWizardEnded = false;
    // Set before the open that brings a throttle back: its reader keeps the
    // statistics gathered so far.
    std::atomic<bool> m_bKeepStats{false};
    // The serial number the throttle being calibrated reports; empty: none.
    std::string m_sUnitSerial;
    // Its EEPROM's serial number, asked for when it reports none; written by
    // the reader thread with the reply, kNoSerialNum until one has come.
    static constexpr int64_t kNoSerialNum = -1;
    std::atomic<int64_t> m_nUnitSerialNum{kNoSerialNum};
    // An input report with axes has arrived since the statistics started.
    std::atomic<bool> m_bAxesSeen{false};

    // What the readings below the status line show at each step.
    ui::Readings SlewReadings(bool bRange) const;
    ui::Readings LeverReadings(bool bTrim) const;
    // The calibration computed, once it is: ranges, centres and dead zones.
    ui::Readings ResultReadings() const;
    bool m_bResultReady = false;

private:
    void ResetCaptureStats();
    void EndWizard();
    // The end of the wizard without a write: the unplug then ends the program.
    void EndWizardUnwritten(const QString& reason);
    void WatchForUnplug();
    // With status on the status line, unless the throttle is away.
    void BackToStep2(const QString& status);
    void OnThrottleGone();
    void LookForThrottleAgain();
    // Notes which throttle the connection just opened is.
    void NoteUnit();
    // Why the throttle plugged in again is not the one being calibrated;
    // empty when it is.
    QString WhyAnotherUnit();
};
