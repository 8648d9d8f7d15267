// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>

#include <array>
#include <cerrno>
#include <memory>

#include "ThrottleDialogFixture.h"
#include "platform/ui/StatusLine.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Simulated, ThrottleEndToEndTest, ::testing::Values(kSimulatedBench));

// Catches auto-repeat running several steps on one press, and the latch not
// letting go on the release.
TEST_F(ThrottleDialogTest, HoldingSpaceActsOnce) {
    Plug();
    Start();
    QWindow* window = m_dialog->windowHandle();
    QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false);
    for (int i = 0; i < 5; ++i) {
        QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             true);
        QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             true);
    }
    EXPECT_EQ(StepsShown(), 2);
    QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false);
    Space();
    EXPECT_EQ(StepsShown(), 3);
}

// Catches the repeat pairs of a held SPACE taken for new presses when their
// halves reach the dialog apart, as on a loaded X11 desktop: both halves
// bear one time, and other events (here a report) come between them.
TEST_F(ThrottleDialogTest, HeldSpaceWithSplitRepeatPairsActsOnce) {
    Plug();
    Start();
    QWindow* window = m_dialog->windowHandle();
    unsigned long nTime = timedkeys::NextTime();
    timedkeys::Send(window, QEvent::KeyPress, Qt::Key_Space, nTime);
    for (int i = 0; i < 3; ++i) {
        nTime += 500;
        timedkeys::Send(window, QEvent::KeyRelease, Qt::Key_Space, nTime);
        Move({{Axis::SlewX, static_cast<uint16_t>(0x1000 * i)}});
        timedkeys::Send(window, QEvent::KeyPress, Qt::Key_Space, nTime);
    }
    EXPECT_EQ(StepsShown(), 2);
    timedkeys::Send(window, QEvent::KeyRelease, Qt::Key_Space, nTime + 20);
    Space();
    EXPECT_EQ(StepsShown(), 3);
}

// Catches keys that end or change the calibration while a throttle is known,
// and a dialog that cannot be left while none is.
TEST_F(ThrottleDialogTest, OtherKeysAreConsumedWhileAThrottleIsKnown) {
    Plug();
    Start();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_A, Qt::Key_Tab}) {
        Key(key);
    }
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(StepsShown(), 1);
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);

    m_dialog.reset();
    ASSERT_TRUE(m_bench->Unplug());
    Start();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
}

// Catches a missing defaults file going unreported, or reported with another
// text, caption or icon; the tool still starts and finds its throttle.
TEST_F(ThrottleDialogTest, MissingDefaultsFileIsReported) {
    std::filesystem::remove(m_folder.File("vyrn_calibration.txt"));
    Plug();
    Start();
    const std::vector<ui::ShownMessage> expected = {
        {QStringLiteral("Error loading vyrn_calibration.txt file."), kTitle, ui::MessageIcon::None,
         QStringLiteral("vyrn_calibration.txt is not found in the folder this tool was started "
                        "in.\nStart the tool in the folder that holds the file.")}};
    EXPECT_EQ(Messages(), expected);
    EXPECT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(m_dialog->CalibrationData().nIdle_Btn_Stop_Ratio, 66);
}

// Catches a late-plugged throttle that needs an extra press: the first SPACE
// that finds it shows step 2, one that finds nothing changes nothing.
TEST_F(ThrottleDialogTest, FirstSpaceThatFindsALatePluggedThrottleShowsStep2) {
    Start();
    Space();
    EXPECT_EQ(StepsShown(), 1);
    EXPECT_FALSE(m_dialog->IsDeviceReady());
    Plug();
    Space();
    EXPECT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(StepsShown(), 2);
    EXPECT_EQ(PictureShown(), IDC_STEP2_PICTURE);
    EXPECT_TRUE(Messages().empty());
}

// Catches a calibration computed from no readings being written, or being
// reported as completed: after "Fail on CreateFile!" the steps still run,
// nothing is written (nor backed up first) and the user is told why, and the
// unplug ends the dialog without claiming success.
TEST_F(ThrottleDialogTest, FailedWriteIsReportedAndNotCalledComplete) {
    Plug();
    Sim().SetOpenError(EACCES);
    Start();
    ASSERT_FALSE(m_dialog->IsConnected());
    ASSERT_TRUE(m_dialog->IsDeviceReady());
    for (int i = 0; i < 6; ++i) {
        Space();
    }
    EXPECT_EQ(StepsShown(), 7);
    EXPECT_TRUE(m_prompts.Questions().empty());
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Fail on CreateFile!"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Debug"));
    const QString noReadings =
        QStringLiteral("No readings came from the throttle, so nothing was written.");
    EXPECT_EQ(messages[1], (ui::ShownMessage{noReadings, kTitle, ui::MessageIcon::Error, {}}));
    EXPECT_EQ(ui::StatusText(*m_dialog, IDC_STATUS_TEXT), noReadings);
    // The throttle cannot be opened, so the watch takes it for unplugged.
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(Messages(), messages);
    EXPECT_EQ(m_model->EepromWriteCounts()[18], 0u);
}

// Catches captures that read the wrong bytes or byte order, compare signed
// or not strictly, let the slew centres run on after step 4 shows, keep
// statistics across a reader start, or take short reports and EEPROM replies
// as readings.
TEST_F(ThrottleDialogTest, CaptureFromCraftedReports) {
    Start();  // no throttle: the reports come from the test
    const auto report = [](uint16_t slewX, uint16_t slewY, uint16_t trim, uint16_t right,
                           uint16_t left, uint8_t id = 3) {
        std::array<uint8_t, 64> r{};
        r[0] = id;
        const uint16_t values[] = {slewX, slewY, trim, right, left};
        for (size_t i = 0; i < 5; ++i) {
            r[16 + 2 * i] = static_cast<uint8_t>(values[i] >> 8);
            r[17 + 2 * i] = static_cast<uint8_t>(values[i]);
        }
        return r;
    };
    ThrottleCaptureStats s = m_dialog->CaptureStats();
    EXPECT_EQ(s.wLTMin, 0xFFFF);  // start values from construction on
    EXPECT_EQ(s.wSlewXMin, 0x8000);

    m_dialog->FeedReport(report(0x9000, 0x7000, 0x1234, 0xFFFF, 0x1234), 64);
    s = m_dialog->CaptureStats();
    EXPECT_EQ(s.wLTMin, 0x1234);
    EXPECT_EQ(s.wLTMax, 0x1234);
    EXPECT_EQ(s.wLTCur, 0x1234);
    EXPECT_EQ(s.wRTMax, 0xFFFF);  // above 0x8000, never negative
    EXPECT_EQ(s.wTrimCur, 0x1234);
    EXPECT_EQ(s.wSlewXMin, 0x8000);  // moved only above the middle
    EXPECT_EQ(s.wSlewXMax, 0x9000);
    EXPECT_EQ(s.wSlewYMin, 0x7000);
    EXPECT_EQ(s.wSlewYMax, 0x8000);
    EXPECT_EQ(m_dialog->m_wSlewXCentre, 0x9000);
    EXPECT_EQ(m_dialog->m_wSlewYCentre, 0x7000);

    // Short reports and replies leave everything as it is.
    const auto shortReport = report(0x0001, 0x0001, 0x0001, 0x0001, 0x0001);
    m_dialog->FeedReport(shortReport, 25);
    m_dialog->FeedReport(report(0x0001, 0x0001, 0x0001, 0x0001, 0x0001, kReplyReportId), 64);
    EXPECT_EQ(m_dialog->CaptureStats().wLTMin, 0x1234);
    EXPECT_EQ(m_dialog->m_wSlewXCentre, 0x9000);

    // Once step 4 shows, the centres stay; the slew range still grows.
    m_dialog->ShowControl(IDC_STEP4_TEXT);
    m_dialog->FeedReport(report(0xA000, 0x6000, 0x2000, 0x8000, 0x0100), 64);
    s = m_dialog->CaptureStats();
    EXPECT_EQ(m_dialog->m_wSlewXCentre, 0x9000);
    EXPECT_EQ(s.wSlewXMax, 0xA000);
    EXPECT_EQ(s.wSlewYMin, 0x6000);
    EXPECT_EQ(s.wLTMin, 0x0100);
    EXPECT_EQ(s.wLTMax, 0x1234);

    // A reader start begins the statistics afresh but keeps the centres.
    m_dialog->OnReaderStart();
    s = m_dialog->CaptureStats();
    EXPECT_EQ(s.wLTMin, 0xFFFF);
    EXPECT_EQ(s.wLTMax, 0);
    EXPECT_EQ(s.wLTCur, 0x8000);
    EXPECT_EQ(s.wSlewXMax, 0x8000);
    EXPECT_EQ(m_dialog->m_wSlewXCentre, 0x9000);
}

// Catches live readings that show another axis than the step is about, lag
// behind or drop the range captured so far, and a result picture whose
// ranges, centres or dead zones are not the calibration's: the worked
// example walked SPACE by SPACE.
TEST_F(ThrottleDialogTest, ReadingsFollowTheCapturesAndTheResultShowsTheCalibration) {
    WriteDefaults(kWorkedDefaults);
    Plug();
    Start();
    ui::ReadingsView& view = m_dialog->m_Wizard.Readings();
    const auto names = [&] {
        QStringList shown;
        for (const ui::AxisBar& bar : view.Shown().bars) {
            shown.append(bar.name);
        }
        return shown.join(QLatin1Char(','));
    };
    // Waits against a deadline for the view's own refresh, not a call of the test.
    const auto shows = [&](size_t bar, uint16_t reading, ui::ReadingSpan captured) {
        return WaitUntil([&] {
            const std::vector<ui::AxisBar>& bars = view.Shown().bars;
            return bars.size() > bar && bars[bar].reading == reading &&
                   bars[bar].captured == captured;
        });
    };
    EXPECT_EQ(names(), QStringLiteral("Left lever,Right lever"));
    Space();
    EXPECT_EQ(names(), QStringLiteral("Slew X,Slew Y"));
    Move({{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}});
    EXPECT_TRUE(shows(0, 0x0300, {0x0300, 0x8000}));
    Move({{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}});
    EXPECT_TRUE(shows(1, 0xFC80, {0x0280, 0xFC80}));
    Space();
    MoveForStep(3);
    EXPECT_TRUE(WaitUntil([&] { return view.Shown().bars.at(0).reading == 0x8123; }));
    EXPECT_FALSE(view.Shown().bars[0].captured);
    for (int step = 4; step <= 6; ++step) {
        Space();
        EXPECT_EQ(names(), QStringLiteral("Left lever,Right lever,Trim"));
        MoveForStep(step);
    }
    EXPECT_TRUE(shows(2, 0x7F80, {0x0200, 0xFE00}));
    Space();
    ASSERT_TRUE(WaitUntil([&] { return view.Shown().bResult; }));

    const ui::Readings& result = view.Shown();
    ASSERT_EQ(names(), QStringLiteral("Slew X,Slew Y,Left lever,Right lever,Trim"));
    // Standard_DZ_SX = 2, _SY = 2, _LT = 3, _RT = 4, _T = 1: units of 256 readings.
    const struct {
        ui::ReadingSpan captured;
        uint16_t centre;
        ui::ReadingSpan deadZone;
    } expected[] = {
        {{0x0300, 0xFD00}, 0x8123, {0x8023, 0x8223}}, {{0x0280, 0xFC80}, 0x7EDC, {0x7DDC, 0x7FDC}},
        {{0x0500, 0xFA00}, 0xE000, {0x0500, 0x0800}}, {{0x0480, 0xF980}, 0xDF00, {0x0480, 0x0880}},
        {{0x0200, 0xFE00}, 0x7F80, {0x7F00, 0x8000}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(result.bars[i].name.toStdString());
        EXPECT_FALSE(result.bars[i].reading);
        EXPECT_EQ(result.bars[i].captured, expected[i].captured);
        EXPECT_EQ(result.bars[i].centre, expected[i].centre);
        EXPECT_EQ(result.bars[i].deadZone, expected[i].deadZone);
    }
    EXPECT_EQ(view.accessibleDescription(), ui::DescribeReadings(result));
    EXPECT_TRUE(view.accessibleDescription().contains(
        QStringLiteral("Left lever: captured 2 to 98 %, idle at 88 %, dead zone 2 to 3 %")))
        << view.accessibleDescription().toStdString();
}

class ThrottleDumpTest : public ThrottleDialogTest {
protected:
    void SetUp() override {
        WriteDefaults("TestPrgStatus = 0x5A; nIdle_Btn_Start_Ratio = 40; Standard_DZ_LT = 3;");
        Plug();
        std::array<uint8_t, 63> memory{};
        for (size_t i = 0; i < memory.size(); ++i) {
            memory[i] = static_cast<uint8_t>(0x40 + i);
        }
        m_model->PresetEeprom(0, memory);
        Start();
        m_recordBefore = m_dialog->CalibrationData();
    }

    void ClickReadEeprom() {
        dynamic_cast<QPushButton*>(m_dialog->Control(IDC_READ_EEPROM))->click();
    }

    ThrottleCalibrationData m_recordBefore{};
};

// Catches a dump file that does not show the EEPROM, shows EEPROM byte 7 or
// invented ratios, or a record left holding the device's values.
TEST_F(ThrottleDumpTest, SavedFileShowsTheEepromAndTheRecordIsRestored) {
    const std::string path = m_folder.File("dump.txt");
    m_prompts.QueueSavePath(QString::fromStdString(path));
    ClickReadEeprom();
    ASSERT_EQ(m_prompts.Prompts().size(), 1u);
    const auto* asked = std::get_if<ui::AskedSavePath>(&m_prompts.Prompts()[0]);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->settings.initialFileName, QStringLiteral("Vyrn_Throttle_FW.txt"));
    EXPECT_TRUE(asked->settings.bConfirmOverwrite);
    EXPECT_TRUE(asked->settings.bFolderMustExist);

    ThrottleCalibrationData shown = m_recordBefore;
    std::array<uint8_t, 63> memory{};
    const auto eeprom = m_model->Eeprom();
    std::copy_n(eeprom.begin(), 63, memory.begin());
    DecodeThrottleImage(memory, shown);
    EXPECT_EQ(shown.TestPrgStatus, 0x5A);
    EXPECT_EQ(shown.nIdle_Btn_Start_Ratio, 40);
    const std::string expectedFile = m_folder.File("expected.txt");
    ASSERT_EQ(SaveThrottleFile(expectedFile, shown), 1);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(expectedFile));
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);
}

// Catches a cancelled or failed save that loses the record or reports
// nothing, and a failed read that still asks for a file.
TEST_F(ThrottleDumpTest, CancelFailedSaveAndFailedRead) {
    m_prompts.QueueSaveCancel();
    ClickReadEeprom();
    EXPECT_TRUE(m_prompts.Messages().empty());
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);

    m_prompts.Clear();
    m_prompts.QueueSavePath(QString::fromStdString(m_folder.File("missing/dump.txt")));
    ClickReadEeprom();
    auto messages = m_prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot save file to disk."));
    EXPECT_EQ(messages[0].caption, kTitle);
    EXPECT_EQ(messages[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);

    // Without a reader thread the read gets no acknowledgement and fails.
    m_prompts.Clear();
    m_dialog->CloseDevice();
    ClickReadEeprom();
    ASSERT_EQ(m_prompts.Prompts().size(), 1u);
    messages = m_prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              (ui::ShownMessage{
                  QStringLiteral("Cannot read EEPROM!"), kTitle, ui::MessageIcon::Error, {}}));
    EXPECT_EQ(m_dialog->CalibrationData(), m_recordBefore);
}

}  // namespace
