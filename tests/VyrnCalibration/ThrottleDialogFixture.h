#pragma once

// The throttle program's dialog under test, with a throttle plugged in on a
// bench: the simulated backend, or the kernel's HID stack in the test guest.

#include <gtest/gtest.h>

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
#include "simdevice/ThrottleModel.h"

inline const QString kTitle = QStringLiteral("Tarsel Calibration Tool  (Version 1.07)");

inline constexpr int kLabels[] = {IDC_STEP1_TEXT, IDC_STEP2_TEXT, IDC_STEP3_TEXT, IDC_STEP4_TEXT,
                                  IDC_STEP5_TEXT, IDC_STEP6_TEXT, IDC_STEP7_TEXT};
inline constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
                                    IDC_STEP4_PICTURE, IDC_STEP5_PICTURE, IDC_STEP6_PICTURE};

// The dialog with its capture step and statistics open to the tests.
class TestThrottleDlg : public SequencedDialog<CVyrnCalibrationDlg> {
public:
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
    void Key(Qt::Key key) { QTest::keyClick(m_dialog->windowHandle(), key); }
    void Space() { Key(Qt::Key_Space); }

    // Moves axes of the throttle model and waits until the dialog has taken a
    // report made after the move.
    void Move(std::initializer_list<std::pair<Axis, uint16_t>> readings) {
        for (const auto& [axis, reading] : readings) {
            m_model->SetAxis(axis, reading);
        }
        const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
    }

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
