#include <gtest/gtest.h>

#include <QPushButton>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "ProgramTestSupport.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "VyrnCalibration/resource.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Axis = ThrottleModel::Axis;

const QString kTitle = QStringLiteral("Tarsel Calibration Tool  (Version 1.07)");

constexpr int kLabels[] = {IDC_STEP1_TEXT, IDC_STEP2_TEXT, IDC_STEP3_TEXT, IDC_STEP4_TEXT,
                           IDC_STEP5_TEXT, IDC_STEP6_TEXT, IDC_STEP7_TEXT};
constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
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
    ThrottleDialogTest() { WriteDefaults(""); }

    void WriteDefaults(const std::string& text) {
        std::ofstream(m_folder.File("vyrn_calibration.txt")) << text;
    }

    void Plug(FirmwareOptions options = {}) {
        m_model = std::make_shared<ThrottleModel>(options);
        m_id = m_backend.Attach(m_model);
    }

    void Start() {
        m_dialog = std::make_unique<TestThrottleDlg>(m_backend, m_prompts);
        m_dialog->StartModeless();
    }

    // A key press and its release, as the keyboard sends them.
    void Key(Qt::Key key) { QTest::keyClick(m_dialog->windowHandle(), key); }
    void Space() { Key(Qt::Key_Space); }

    // Moves axes of the simulated throttle and waits until the dialog has
    // taken a report made after the move.
    void Move(std::initializer_list<std::pair<Axis, uint16_t>> readings) {
        for (const auto& [axis, reading] : readings) {
            m_model->SetAxis(axis, reading);
        }
        const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
    }

    int StepsShown() const { return CountShown(*m_dialog, kLabels); }

    int PictureShown() const { return OnlyShown(*m_dialog, kPictures); }

    // The seven steps as a user walks them, with the readings of the worked
    // calibration; returns after the SPACE that shows step 7.
    void WalkAllSteps() {
        Space();  // step 2: sweep the slew control
        Move({{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}});
        Move({{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}});
        Space();  // step 3: release it; it rests a little off the middle
        Move({{Axis::SlewX, 0x8123}, {Axis::SlewY, 0x7EDC}});
        Space();  // step 4: MAX and INCR; the slew centre stays where it rested
        Move({{Axis::LeftLever, 0x0500},
              {Axis::RightLever, 0x0480},
              {Axis::Trim, 0xFE00},
              {Axis::SlewX, 0x9000}});
        Space();  // step 5: OFF and DECR
        Move({{Axis::LeftLever, 0xFA00}, {Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}});
        Space();  // step 6: IDLE and the centre detent
        Move({{Axis::LeftLever, 0xE000}, {Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}});
        Space();  // step 7: computed and written
    }

    std::vector<ui::ShownMessage> Messages() const { return m_prompts.Messages(); }

    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    SimHidBackend m_backend;
    std::shared_ptr<ThrottleModel> m_model;
    SimHidBackend::DeviceId m_id = -1;
    ui::ScriptedUserPrompts m_prompts;
    std::unique_ptr<TestThrottleDlg> m_dialog;
};

const char kWorkedDefaults[] =
    "Standard_DZ_SX = 2; Standard_DZ_SY = 2; Standard_DZ_T = 1; Standard_DZ_LT = 3;\n"
    "Standard_DZ_RT = 4; MultShifts_SX = 7; MultShifts_SY = 7; TrimCenDZ = 0x11;\n"
    "MultShifts_T = 5; MultShifts_LT = 6; MultShifts_RT = 4; Center_Area = 0x0304;\n"
    "Center_Reduc = 9; Center_Shift = 8; Center_BM = 0xA5; SerialNum = 0x12345678;\n"
    "Initial_Min_SX = 0x1111; Initial_Min_SY = 0x2222;\n";

// Catches a wizard that loses a step, captures the wrong readings or sends the
// wrong bytes: six SPACE presses with the axes moved as a user would leave the
// throttle's EEPROM holding, at 18 to 62, the image of the computed record
// with the slew centres where the control rested, and nothing else changed.
TEST_F(ThrottleDialogTest, SixSpacePressesCalibrateTheThrottle) {
    WriteDefaults(kWorkedDefaults);
    Plug();
    std::array<uint8_t, 256> before{};
    before.fill(0xA7);
    m_model->PresetEeprom(0, before);
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(m_dialog->windowTitle(), kTitle);
    EXPECT_TRUE(Messages().empty());

    int step = 1;
    const auto expectStep = [&] {
        EXPECT_EQ(StepsShown(), step);
        EXPECT_EQ(PictureShown(), step <= 6 ? kPictures[step - 1] : 0);
        for (int id :
             {IDC_SUMMARY_LIST, IDC_SUMMARY_CAPTION, IDC_WRITE_CALIBRATION, IDC_READ_EEPROM}) {
            EXPECT_FALSE(m_dialog->IsControlVisible(id));
        }
    };
    expectStep();
    // Walk step by step to see each step's picture.
    Space(), ++step, expectStep();
    Move({{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}});
    Move({{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}});
    Space(), ++step, expectStep();
    Move({{Axis::SlewX, 0x8123}, {Axis::SlewY, 0x7EDC}});
    Space(), ++step, expectStep();
    Move({{Axis::LeftLever, 0x0500},
          {Axis::RightLever, 0x0480},
          {Axis::Trim, 0xFE00},
          {Axis::SlewX, 0x9000}});
    Space(), ++step, expectStep();
    Move({{Axis::LeftLever, 0xFA00}, {Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}});
    Space(), ++step, expectStep();
    Move({{Axis::LeftLever, 0xE000}, {Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}});
    Space(), ++step, expectStep();

    // The worked calibration, from the readings above and the defaults file.
    ThrottleCalibrationData expected{};
    uint16_t x = 0, y = 0;
    ASSERT_EQ(LoadThrottleFile("vyrn_calibration.txt", expected, x, y), 1);
    ThrottleCaptureStats stats{0x0500, 0xFA00, 0xE000, 0x0480, 0xF980, 0xDF00, 0x0200,
                               0xFE00, 0x7F80, 0x0300, 0xFD00, 0x0280, 0xFC80};
    CalculateThrottleCalibration(stats, expected);
    EXPECT_EQ(m_dialog->CalibrationData(), expected);
    EXPECT_EQ(expected.Idle_Btn_Start, 0x8637);  // the worked example's figures
    EXPECT_EQ(expected.MultInit_SYP, 0x8D);

    std::array<uint8_t, kThrottleImageSize> image{};
    EncodeThrottleImage(expected, 0x8123, 0x7EDC, image);
    const auto eeprom = m_model->Eeprom();
    for (size_t address = 0; address < eeprom.size(); ++address) {
        SCOPED_TRACE(address);
        if (address >= 18 && address <= 62) {
            EXPECT_EQ(eeprom[address], image[address]);
        } else {
            EXPECT_EQ(eeprom[address], 0xA7);
        }
    }
    EXPECT_EQ(eeprom[30], 0x81);
    EXPECT_EQ(eeprom[31], 0x23);
    EXPECT_EQ(eeprom[32], 0x7E);
    EXPECT_EQ(eeprom[33], 0xDC);
    for (size_t unused : {19, 25, 49}) {
        EXPECT_EQ(eeprom[unused], 0);
    }

    // The summary in the hidden list box.
    QStringList summary;
    for (const std::string& line : FormatThrottleSummary(expected)) {
        summary << QString::fromStdString(line);
    }
    EXPECT_EQ(m_dialog->ListBoxLines(IDC_SUMMARY_LIST), summary);
    EXPECT_FALSE(m_dialog->IsConnected());

    // After step 7 SPACE changes nothing; the unplug closes the dialog with
    // the completion message.
    Space();
    EXPECT_EQ(StepsShown(), 7);
    EXPECT_TRUE(Messages().empty());
    m_backend.Unplug(m_id);
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_TRUE(m_dialog->CalibrationDone());
    const std::vector<ui::ShownMessage> done = {{QStringLiteral("You have completed calibration."),
                                                 kTitle,
                                                 ui::MessageIcon::Information,
                                                 {}}};
    EXPECT_EQ(Messages(), done);
}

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
    m_backend.Unplug(m_id);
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
        {QStringLiteral("Error loading vyrn_calibration.txt file."),
         kTitle,
         ui::MessageIcon::None,
         {}}};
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

// Catches a write that reached nothing being reported as a completed
// calibration: after "Fail on CreateFile!" the steps still run, the write
// fails with its message, and the unplug ends the dialog without claiming
// success.
TEST_F(ThrottleDialogTest, FailedWriteIsReportedAndNotCalledComplete) {
    Plug();
    m_backend.SetOpenError(m_id, EACCES);
    Start();
    ASSERT_FALSE(m_dialog->IsConnected());
    ASSERT_TRUE(m_dialog->IsDeviceReady());
    for (int i = 0; i < 6; ++i) {
        Space();
    }
    EXPECT_EQ(StepsShown(), 7);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Fail on CreateFile!"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Debug"));
    EXPECT_EQ(messages[1],
              (ui::ShownMessage{
                  QStringLiteral("Cannot write EEPROM!"), kTitle, ui::MessageIcon::Error, {}}));
    // The throttle cannot be opened, so the watch takes it for unplugged.
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(Messages().size(), 2u);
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
