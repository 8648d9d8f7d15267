// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>

#include <array>
#include <chrono>
#include <memory>

#include "JoystickDialogFixture.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Simulated, JoystickEndToEndTest, ::testing::Values(kSimulatedBench));

// Catches an off-by-one or signed comparison in the step checks, and a failed
// check that does more than show its picture again.
TEST_F(JoystickDialogTest, StepChecksWithInclusiveBounds) {
    const struct {
        int step;
        uint16_t x, y;
        bool passes;
    } cases[] = {
        {1, 0x7C00, 0x8400, true},  {1, 0x8400, 0x7C00, true},  {1, 0x7BFF, 0x8000, false},
        {1, 0x8000, 0x8401, false}, {1, 0x8401, 0x8000, false}, {1, 0x8000, 0x7BFF, false},
        {2, 0x8000, 0x4000, true},  {2, 0x8000, 0x4001, false}, {3, 0xC000, 0x8000, true},
        {3, 0xBFFF, 0x8000, false}, {4, 0x8000, 0xC000, true},  {4, 0x8000, 0xBFFF, false},
        {5, 0x4001, 0x8000, false},
    };
    // The positions that pass each step on the way to the one checked.
    const uint16_t passing[][2] = {
        {0x8000, 0x8000}, {0x8000, 0x0000}, {0xFFFF, 0x8000}, {0x8000, 0xFFFF}};
    Plug(FirmwareOptions{64, 0});  // sends no report unless the test asks
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " x " << c.x << " y " << c.y);
        Start();
        for (int i = 0; i + 1 < c.step; ++i) {
            Feed(passing[i][0], passing[i][1]);
            Space();
        }
        ASSERT_EQ(StepsShown(), c.step);
        Feed(c.x, c.y);
        Space();
        EXPECT_EQ(StepsShown(), c.passes ? c.step + 1 : c.step);
        EXPECT_EQ(PictureShown(), kPictures[c.passes ? c.step : c.step - 1]);
        EXPECT_TRUE(Messages().empty());
        m_dialog.reset();
    }
}

// Catches readings that are not defined before the first report: both are 0,
// so step 1 fails and its picture is shown again.
TEST_F(JoystickDialogTest, NoReportYetFailsStepOne) {
    Plug(FirmwareOptions{64, 0});
    Start();
    EXPECT_EQ(m_dialog->m_wXCur, 0);
    EXPECT_EQ(m_dialog->m_wYCur, 0);
    Space();
    EXPECT_EQ(StepsShown(), 1);
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);
}

// Catches a SPACE at step 1 that freezes the window for a fixed pause while
// it looks for the joystick: it waits only for the first report.
TEST_F(JoystickDialogTest, SpaceThatFindsTheJoystickWaitsOnlyForItsFirstReport) {
    constexpr uint32_t kRateHz = 5;
    constexpr auto kPeriod = std::chrono::milliseconds(1000 / kRateHz);
    Start();
    Plug(FirmwareOptions{64, kRateHz});
    m_model->SetAxis(Axis::X, 0x8000);
    m_model->SetAxis(Axis::Y, 0x8000);
    const auto start = std::chrono::steady_clock::now();
    Space();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kPeriod);
    EXPECT_EQ(StepsShown(), 2) << "the centred stick passes step 1";
}

// Catches a wrong byte order or offset, captures that stop or go on at the
// wrong step, and short reports or EEPROM replies taken as readings.
TEST_F(JoystickDialogTest, CaptureFollowsTheSteps) {
    Plug(FirmwareOptions{64, 0});
    Start();
    std::array<uint8_t, 64> report{};
    report[0] = 3, report[8] = 0x34, report[9] = 0x12, report[10] = 0x78, report[11] = 0x56;
    m_dialog->FeedReport(report, 64);
    EXPECT_EQ(m_dialog->m_wXCur, 0x1234);
    EXPECT_EQ(m_dialog->m_wYCur, 0x5678);
    // During step 1 every capture follows.
    JoystickCaptures c = m_dialog->Captures();
    EXPECT_EQ(c.wXCentre, 0x1234);
    EXPECT_EQ(c.wYCentre, 0x5678);
    EXPECT_EQ(c.wXMin, 0x1234);
    EXPECT_EQ(c.wXMax, 0x1234);
    EXPECT_EQ(c.wYMin, 0x5678);
    EXPECT_EQ(c.wYMax, 0x5678);

    m_dialog->FeedReport(StickReport(0x0101, 0x0202), 11);
    m_dialog->FeedReport(StickReport(0x0101, 0x0202, kReplyReportId), 64);
    EXPECT_EQ(m_dialog->m_wXCur, 0x1234);

    // At step 3 (right) the centre and the up capture stay; the others follow.
    Feed(0x8000, 0x8000);
    Space();
    Feed(0x8000, 0x1000);
    Space();
    Feed(0xE000, 0x9000);
    c = m_dialog->Captures();
    EXPECT_EQ(c.wXCentre, 0x8000);
    EXPECT_EQ(c.wYCentre, 0x8000);
    EXPECT_EQ(c.wYMin, 0x1000);
    EXPECT_EQ(c.wXMax, 0xE000);
    EXPECT_EQ(c.wYMax, 0x9000);
    EXPECT_EQ(c.wXMin, 0xE000);
}

// Catches a crosshair that does not follow the stick, a target zone that is
// not the step's check, and a result picture whose centre, ends or centre
// area are not the calibration's.
TEST_F(JoystickDialogTest, CrosshairFollowsTheStickAndTheResultShowsTheCalibration) {
    WriteDefaults("Center_Area = 0x1000;");
    Plug();
    Start();
    ui::ReadingsView& view = m_dialog->m_Wizard.Readings();
    const auto stickAt = [&](uint16_t x, uint16_t y) {
        return WaitUntil([&] {
            const std::optional<ui::StickSquare>& stick = view.Shown().stick;
            return stick && stick->x == x && stick->y == y;
        });
    };
    const struct {
        uint16_t x, y;
        std::optional<ui::ReadingSpan> targetX, targetY;
    } steps[] = {
        {0x8010, 0x7FF0, ui::ReadingSpan{0x7C00, 0x8400}, ui::ReadingSpan{0x7C00, 0x8400}},
        {0x8000, 0x0100, std::nullopt, ui::ReadingSpan{0, 0x4000}},
        {0xFF00, 0x8000, ui::ReadingSpan{0xC000, 0xFFFF}, std::nullopt},
        {0x8000, 0xFE00, std::nullopt, ui::ReadingSpan{0xC000, 0xFFFF}},
        {0x0200, 0x8000, ui::ReadingSpan{0, 0x4000}, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(StepsShown());
        Stick(step.x, step.y);
        EXPECT_TRUE(stickAt(step.x, step.y));
        EXPECT_EQ(view.Shown().stick->targetX, step.targetX);
        EXPECT_EQ(view.Shown().stick->targetY, step.targetY);
        Space();
    }
    ASSERT_TRUE(WaitUntil([&] { return view.Shown().bResult; }));
    const ui::StickSquare& result = *view.Shown().stick;
    EXPECT_EQ(result.x, 0x8010);
    EXPECT_EQ(result.y, 0x7FF0);
    EXPECT_EQ(result.capturedX, (ui::ReadingSpan{0x0200, 0xFF00}));
    EXPECT_EQ(result.capturedY, (ui::ReadingSpan{0x0100, 0xFE00}));
    EXPECT_EQ(result.centreAreaX, (ui::ReadingSpan{0x7810, 0x8810}));
    EXPECT_EQ(result.centreAreaY, (ui::ReadingSpan{0x77F0, 0x87F0}));
    EXPECT_EQ(view.accessibleDescription(), ui::DescribeReadings(view.Shown()));
}

// Catches auto-repeat running several steps, and other keys or Enter and
// Escape acting while a joystick is known; without one, Escape ends the dialog.
TEST_F(JoystickDialogTest, KeysWhileAJoystickIsKnownAndWithout) {
    Plug(FirmwareOptions{64, 0});
    Start();
    Feed(0x8000, 0x8000);
    QWindow* window = m_dialog->windowHandle();
    QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false);
    Feed(0x8000, 0x0000);  // would pass step 2 if a repeat acted
    for (int i = 0; i < 5; ++i) {
        QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             true);
        QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             true);
    }
    QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false);
    EXPECT_EQ(StepsShown(), 2);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Right}) {
        Key(key);
    }
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(StepsShown(), 2);

    m_dialog.reset();
    ASSERT_TRUE(m_bench->Unplug());
    Start();
    Key(Qt::Key_Return);
    EXPECT_FALSE(m_dialog->isVisible());
}

// Catches a failed write going unnoticed: the joystick unplugged during the
// steps keeps its last readings, the fifth step passes, no backup can be made
// and the user writes anyway, the write fails with its message after the
// summary, and the unplug watch still resets the wizard.
TEST_F(JoystickDialogTest, FailedWriteIsReported) {
    Plug();
    Start();
    const uint16_t positions[][2] = {
        {0x8000, 0x8000}, {0x8000, 0x0000}, {0xFFFF, 0x8000}, {0x8000, 0xFFFF}};
    for (const auto& p : positions) {
        Stick(p[0], p[1]);
        Space();
    }
    Stick(0x0000, 0x8000);
    ASSERT_TRUE(m_bench->Unplug());
    m_prompts.QueueAnswer(true);  // write without a backup
    Space();
    const std::vector<ui::AskedQuestion> asked = {
        {QStringLiteral("Cannot back up the current calibration: the device is not connected. "
                        "Write the new calibration anyway?"),
         kTitle}};
    EXPECT_EQ(m_prompts.Questions(), asked);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, kDebug);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("DATA\n")));
    EXPECT_EQ(messages[1], (ui::ShownMessage{QStringLiteral("Cannot write EEPROM!"), kTitle,
                                             ui::MessageIcon::Error,
                                             QStringLiteral("The calibration did not reach the "
                                                            "device.\nNo backup of the calibration "
                                                            "before was made.")}));
    ASSERT_TRUE(WaitUntil([&] { return StepsShown() == 1; }));
}

class JoystickDumpTest : public JoystickDialogTest {
protected:
    void SetUp() override {
        WriteDefaults(kDefaults);
        Plug();
        const std::array<uint8_t, 18> image = {0x00, 0x40, 0x00, 0x40, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x81, 0x81, 0x81,
                                               0x81, 0x00, 0x00, 0x00, 0x00, 0x00};
        m_model->PresetEeprom(110, image);
        Start();
        m_recordBefore = m_dialog->CalibrationData();
    }

    void ClickReadEeprom() {
        dynamic_cast<QPushButton*>(m_dialog->Control(IDC_READ_EEPROM))->click();
    }

    JoystickCalibrationData m_recordBefore{};
};

const ui::ShownMessage kReadData = {QStringLiteral("READ DATA\n"
                                                   "00 40 00 40 00 00 00 00 \n"
                                                   "00 81 81 81 81 00 00 00 \n"
                                                   "00 00 "),
                                    kDebug,
                                    ui::MessageIcon::None,
                                    {}};

// Catches a wrong "READ DATA" text, a saved file that does not hold the
// EEPROM's values, or a record left holding them.
TEST_F(JoystickDumpTest, ShowsSavesAndRestores) {
    const std::string path = m_folder.File("dump.txt");
    m_prompts.QueueSavePath(QString::fromStdString(path));
    ClickReadEeprom();
    ASSERT_EQ(m_prompts.Prompts().size(), 2u);
    EXPECT_EQ(std::get<ui::ShownMessage>(m_prompts.Prompts()[0]), kReadData);
    const auto& asked = std::get<ui::AskedSavePath>(m_prompts.Prompts()[1]);
    EXPECT_EQ(asked.settings.initialFileName, QStringLiteral("Vyrn_Joystick_FW.txt"));

    JoystickCalibrationData saved{};
    ASSERT_EQ(LoadJoystickFile(path.c_str(), saved), 1);
    JoystickCalibrationData expected{};
    expected.Initial_Pos_X = expected.Initial_Pos_Y = 0x4000;
    expected.MultInit_XN = expected.MultInit_XP = expected.MultInit_YN = expected.MultInit_YP =
        0x81;
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);
}

// Catches a cancelled or failed save that loses the record or reports
// nothing, and a failed read that still asks for a file.
TEST_F(JoystickDumpTest, CancelFailedSaveAndFailedRead) {
    m_prompts.QueueSaveCancel();
    ClickReadEeprom();
    EXPECT_EQ(Messages(), std::vector<ui::ShownMessage>{kReadData});
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);

    m_prompts.Clear();
    m_prompts.QueueSavePath(QString::fromStdString(m_folder.File("missing/dump.txt")));
    ClickReadEeprom();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Cannot save file to disk."));
    EXPECT_EQ(messages[1].caption, kTitle);
    EXPECT_EQ(messages[1].icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);

    m_prompts.Clear();
    m_dialog->CloseDevice();
    ClickReadEeprom();
    messages = Messages();
    ASSERT_EQ(m_prompts.Prompts().size(), 1u);
    EXPECT_EQ(messages[0],
              (ui::ShownMessage{
                  QStringLiteral("Cannot read EEPROM!"), kTitle, ui::MessageIcon::Error, {}}));
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);
}

}  // namespace
