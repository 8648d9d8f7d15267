// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick program's dialog under test, with a joystick plugged in on a
// bench: the simulated backend, or the kernel's HID stack in the test guest.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DeviceBench.h"
#include "ProgramTestSupport.h"
#include "StateHome.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "VyrnJoystickCalibration/resource.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/TimedKeys.h"
#include "simdevice/JoystickModel.h"

inline const QString kTitle = QStringLiteral("Tarsel Joystick Calibration (Version 1.10)");
inline const QString kDebug = QStringLiteral("Debug");

inline constexpr int kLabels[] = {IDC_STEP1_TEXT, IDC_STEP2_TEXT, IDC_STEP3_TEXT,
                                  IDC_STEP4_TEXT, IDC_STEP5_TEXT, IDC_STEP6_TEXT};
inline constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
                                    IDC_STEP4_PICTURE, IDC_STEP5_PICTURE};

class TestJoystickDlg : public SequencedDialog<CVyrnJoystickCalibrationDlg> {
public:
    using CVyrnJoystickCalibrationDlg::m_Wizard;
    using CVyrnJoystickCalibrationDlg::m_wXCur;
    using CVyrnJoystickCalibrationDlg::m_wYCur;
    using SequencedDialog::SequencedDialog;

    void FeedReport(std::span<const uint8_t> report, uint32_t bytesRead) {
        CVyrnJoystickCalibrationDlg::OnInputReport(report, bytesRead);
    }
};

// An ordinary joystick report with the stick at x, y.
inline std::array<uint8_t, 64> StickReport(uint16_t x, uint16_t y, uint8_t id = 3) {
    std::array<uint8_t, 64> r{};
    r[0] = id;
    r[8] = static_cast<uint8_t>(x), r[9] = static_cast<uint8_t>(x >> 8);
    r[10] = static_cast<uint8_t>(y), r[11] = static_cast<uint8_t>(y >> 8);
    return r;
}

class JoystickDialogTest : public ::testing::Test {
protected:
    using Axis = JoystickModel::Axis;

    explicit JoystickDialogTest(std::unique_ptr<DeviceBench> bench = std::make_unique<SimBench>())
        : m_bench(std::move(bench)) {
        WriteDefaults("");
    }

    void WriteDefaults(const std::string& text) {
        std::ofstream(m_folder.File("vyrnJoystickCalibration.txt")) << text;
    }

    std::shared_ptr<JoystickModel> Plug(FirmwareOptions options = {}) {
        m_model = std::make_shared<JoystickModel>(options);
        EXPECT_TRUE(m_bench->Plug(m_model));
        return m_model;
    }

    void Start() {
        m_dialog = std::make_unique<TestJoystickDlg>(m_bench->Backend(), m_prompts);
        m_dialog->StartModeless();
    }

    void Key(Qt::Key key) { timedkeys::Click(m_dialog->windowHandle(), key); }
    void Space() { Key(Qt::Key_Space); }

    // Moves the joystick model's stick and waits until the dialog has taken a
    // report made after the move.
    void Stick(uint16_t x, uint16_t y) {
        m_model->SetAxis(Axis::X, x);
        m_model->SetAxis(Axis::Y, y);
        const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
    }

    // Feeds a crafted report (for a joystick that sends none by itself).
    void Feed(uint16_t x, uint16_t y) { m_dialog->FeedReport(StickReport(x, y), 64); }

    QString Status() const { return ui::StatusText(*m_dialog, IDC_STATUS_TEXT); }

    int StepsShown() const { return CountShown(*m_dialog, kLabels); }

    int PictureShown() const { return OnlyShown(*m_dialog, kPictures); }

    std::vector<ui::ShownMessage> Messages() const { return m_prompts.Messages(); }

    // Waits until the joystick has taken the last byte of the calibration: a
    // device gets a write command a moment after it has gone out.
    bool WaitForCalibrationWrite() {
        return WaitUntil([&] { return m_model->EepromWriteCounts()[127] > 0; });
    }

    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    ScopedStateHome m_stateHome{m_folder.Path()};
    std::unique_ptr<DeviceBench> m_bench;
    std::shared_ptr<JoystickModel> m_model;
    ui::ScriptedUserPrompts m_prompts;
    std::unique_ptr<TestJoystickDlg> m_dialog;
};

inline constexpr char kDefaults[] =
    "Edge_Size = 0x0123; Edge_Reduc = 4; Edge_Shift = 5; Edge_BM = 0x0F;\n"
    "Center_Area = 0x0400; Center_Reduc = 2; Center_Shift = 3; Center_BM = 0xF0;\n"
    "Initial_Pos_X = 0x1111; MultInit_XP = 0x22;\n";

// The tests that walk the whole road through the device link, run on every
// bench: the parameter makes the bench.
class JoystickEndToEndTest : public JoystickDialogTest,
                             public ::testing::WithParamInterface<DeviceBenchKind> {
protected:
    JoystickEndToEndTest() : JoystickDialogTest(GetParam().make()) {}
};
