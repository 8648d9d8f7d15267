// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle program's dialog under test, with a throttle plugged in on a
// bench: the simulated backend, or the kernel's HID stack in the test guest.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DeviceBench.h"
#include "ProgramTestSupport.h"
#include "StateHome.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "VyrnCalibration/resource.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/TimedKeys.h"
#include "simdevice/ThrottleModel.h"

inline const QString kTitle = QStringLiteral("Tarsel Calibration Tool  (Version 1.07)");

// The defaults of the worked calibration example.
inline constexpr char kWorkedDefaults[] =
    "Standard_DZ_SX = 2; Standard_DZ_SY = 2; Standard_DZ_T = 1; Standard_DZ_LT = 3;\n"
    "Standard_DZ_RT = 4; MultShifts_SX = 7; MultShifts_SY = 7; TrimCenDZ = 0x11;\n"
    "MultShifts_T = 5; MultShifts_LT = 6; MultShifts_RT = 4; Center_Area = 0x0304;\n"
    "Center_Reduc = 9; Center_Shift = 8; Center_BM = 0xA5; SerialNum = 0x12345678;\n"
    "Initial_Min_SX = 0x1111; Initial_Min_SY = 0x2222;\n";

inline constexpr int kLabels[] = {IDC_STEP1_TEXT, IDC_STEP2_TEXT, IDC_STEP3_TEXT, IDC_STEP4_TEXT,
                                  IDC_STEP5_TEXT, IDC_STEP6_TEXT, IDC_STEP7_TEXT};
inline constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
                                    IDC_STEP4_PICTURE, IDC_STEP5_PICTURE, IDC_STEP6_PICTURE};

// The dialog with its capture step and statistics open to the tests.
class TestThrottleDlg : public SequencedDialog<CVyrnCalibrationDlg> {
public:
    using CVyrnCalibrationDlg::kNoSerialNum;
    using CVyrnCalibrationDlg::m_nUnitSerialNum;
    using CVyrnCalibrationDlg::m_Wizard;
    using CVyrnCalibrationDlg::m_wSlewXCentre;
    using CVyrnCalibrationDlg::m_wSlewYCentre;
    using CVyrnCalibrationDlg::OnReaderStart;
    using SequencedDialog::SequencedDialog;

    void FeedReport(std::span<const uint8_t> report, uint32_t bytesRead) {
        CVyrnCalibrationDlg::OnInputReport(report, bytesRead);
    }
};

class ThrottleDialogTest : public ::testing::Test {
protected:
    using Axis = ThrottleModel::Axis;

    explicit ThrottleDialogTest(std::unique_ptr<DeviceBench> bench = std::make_unique<SimBench>())
        : m_bench(std::move(bench)) {
        WriteDefaults("");
    }

    void WriteDefaults(const std::string& text) {
        std::ofstream(m_folder.File("vyrn_calibration.txt")) << text;
    }

    void Plug(FirmwareOptions options = {}) {
        m_model = std::make_shared<ThrottleModel>(options);
        ASSERT_TRUE(m_bench->Plug(m_model));
    }

    // For the knobs only the simulated backend has.
    SimBench& Sim() { return dynamic_cast<SimBench&>(*m_bench); }

    void Start() {
        m_dialog = std::make_unique<TestThrottleDlg>(m_bench->Backend(), m_prompts);
        m_dialog->StartModeless();
    }

    // A key press and its release, as the keyboard sends them.
    void Key(Qt::Key key) { timedkeys::Click(m_dialog->windowHandle(), key); }
    void Space() { Key(Qt::Key_Space); }

    bool HasSerialNum() const {
        return m_dialog->m_nUnitSerialNum != TestThrottleDlg::kNoSerialNum;
    }

    // Moves axes of the throttle model and waits until the dialog has taken a
    // report made after the move.
    void Move(std::initializer_list<std::pair<Axis, uint16_t>> readings) {
        for (const auto& [axis, reading] : readings) {
            m_model->SetAxis(axis, reading);
        }
        const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
    }

    // Moves the axes as the worked example has them while step shows.
    void MoveForStep(int step) {
        switch (step) {
            case 2:
                Move({{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}});
                Move({{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}});
                break;
            case 3:
                Move({{Axis::SlewX, 0x8123}, {Axis::SlewY, 0x7EDC}});
                break;
            case 4:
                Move({{Axis::LeftLever, 0x0500},
                      {Axis::RightLever, 0x0480},
                      {Axis::Trim, 0xFE00},
                      {Axis::SlewX, 0x9000}});
                break;
            case 5:
                Move({{Axis::LeftLever, 0xFA00}, {Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}});
                break;
            case 6:
                Move({{Axis::LeftLever, 0xE000}, {Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}});
                break;
            default:
                break;
        }
    }

    // The worked example's statistics, which MoveForStep gives.
    static constexpr ThrottleCaptureStats kWorkedStats{0x0500, 0xFA00, 0xE000, 0x0480, 0xF980,
                                                       0xDF00, 0x0200, 0xFE00, 0x7F80, 0x0300,
                                                       0xFD00, 0x0280, 0xFC80};

    // Unplugs the throttle in the middle of a step, presses SPACE while it is
    // away, and plugs it in again; the axes rest in the middle meanwhile, so
    // that only statistics kept across the replug still hold the readings of
    // the steps before.
    void UnplugAndReplug() {
        const int steps = StepsShown();
        // As a user would, long after the throttle answered the request for
        // the serial number in its EEPROM.
        ASSERT_TRUE(WaitUntil([&] { return HasSerialNum(); }));
        ASSERT_TRUE(m_bench->Unplug());
        ASSERT_TRUE(WaitUntil([&] {
            return Status() == QStringLiteral("Throttle unplugged. Plug it in again.");
        })) << Status().toStdString();
        EXPECT_FALSE(m_dialog->IsConnected());
        for (Axis axis :
             {Axis::SlewX, Axis::SlewY, Axis::Trim, Axis::RightLever, Axis::LeftLever}) {
            m_model->SetAxis(axis, 0x8000);
        }
        Space();
        EXPECT_EQ(StepsShown(), steps);
        EXPECT_EQ(Status(), QStringLiteral("Throttle unplugged. Plug it in again to go on."));
        ASSERT_TRUE(m_bench->Replug());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->IsConnected(); }));
        EXPECT_TRUE(Status().startsWith(QStringLiteral("Throttle connected. Device node: ")))
            << Status().toStdString();
        EXPECT_EQ(StepsShown(), steps);
        EXPECT_EQ(PictureShown(), kPictures[steps - 1]);
    }

    // Walks the six steps with the worked example's readings, the throttle
    // unplugged and plugged in again during step unplugAt, and checks that
    // the calibration written is the worked one.
    void CalibrateWithUnplugAt(int unplugAt) {
        Plug();
        Start();
        ASSERT_TRUE(m_dialog->IsConnected());
        for (int step = 1; step <= 6; ++step) {
            SCOPED_TRACE(step);
            MoveForStep(step);
            if (step == unplugAt) {
                ASSERT_NO_FATAL_FAILURE(UnplugAndReplug());
                MoveForStep(step);  // where the axes were before the unplug
            }
            Space();
            ASSERT_EQ(StepsShown(), step + 1);
        }
        ThrottleCalibrationData expected{};
        uint16_t x = 0, y = 0;
        ASSERT_EQ(LoadThrottleFile("vyrn_calibration.txt", expected, x, y), 1);
        CalculateThrottleCalibration(kWorkedStats, expected);
        EXPECT_EQ(m_dialog->CalibrationData(), expected);
        std::array<uint8_t, kThrottleImageSize> image{};
        EncodeThrottleImage(expected, 0x8123, 0x7EDC, image);
        ASSERT_TRUE(WaitForCalibrationWrite());
        const auto eeprom = m_model->Eeprom();
        EXPECT_TRUE(std::equal(image.begin() + 18, image.end(), eeprom.begin() + 18));
        EXPECT_EQ(Status(), QStringLiteral("Calibration written. Unplug the throttle."));
        EXPECT_TRUE(Messages().empty());
    }

    // The six steps from the start with every axis swept but the left lever,
    // which stays near IDLE throughout: 0xE000 to 0xE600.
    void WalkWithoutLeftLeverTravel() {
        m_model->SetAxis(Axis::LeftLever, 0xE000);
        Start();
        for (int step = 1; step <= 3; ++step) {
            MoveForStep(step);
            Space();
        }
        Move({{Axis::RightLever, 0x0480}, {Axis::Trim, 0xFE00}, {Axis::LeftLever, 0xE400}});
        Space();
        Move({{Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}, {Axis::LeftLever, 0xE500}});
        Space();
        Move({{Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}, {Axis::LeftLever, 0xE600}});
        Space();
    }

    QString Status() const { return ui::StatusText(*m_dialog, IDC_STATUS_TEXT); }

    int StepsShown() const { return CountShown(*m_dialog, kLabels); }

    int PictureShown() const { return OnlyShown(*m_dialog, kPictures); }

    std::vector<ui::ShownMessage> Messages() const { return m_prompts.Messages(); }

    // Waits until the throttle has taken the last byte of the calibration: a
    // device gets a write command a moment after it has gone out.
    bool WaitForCalibrationWrite() {
        return WaitUntil([&] { return m_model->EepromWriteCounts()[62] > 0; });
    }

    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    ScopedStateHome m_stateHome{m_folder.Path()};
    std::unique_ptr<DeviceBench> m_bench;
    std::shared_ptr<ThrottleModel> m_model;
    ui::ScriptedUserPrompts m_prompts;
    std::unique_ptr<TestThrottleDlg> m_dialog;
};

// The tests that walk the whole road through the device link, run on every
// bench: the parameter makes the bench.
class ThrottleEndToEndTest : public ThrottleDialogTest,
                             public ::testing::WithParamInterface<DeviceBenchKind> {
protected:
    ThrottleEndToEndTest() : ThrottleDialogTest(GetParam().make()) {}
};
