#include <gtest/gtest.h>

#include <QPushButton>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>

#include "ProgramTestSupport.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "VyrnJoystickCalibration/resource.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "simdevice/JoystickModel.h"

namespace {

using Axis = JoystickModel::Axis;

const QString kTitle = QStringLiteral("Tarsel Joystick Calibration (Version 1.10)");
const QString kDebug = QStringLiteral("Debug");

constexpr int kLabels[] = {IDC_STEP1_TEXT, IDC_STEP2_TEXT, IDC_STEP3_TEXT,
                           IDC_STEP4_TEXT, IDC_STEP5_TEXT, IDC_STEP6_TEXT};
constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
                             IDC_STEP4_PICTURE, IDC_STEP5_PICTURE};

class TestJoystickDlg : public SequencedDialog<CVyrnJoystickCalibrationDlg> {
public:
    using CVyrnJoystickCalibrationDlg::m_wXCur;
    using CVyrnJoystickCalibrationDlg::m_wYCur;
    using SequencedDialog::SequencedDialog;

    void FeedReport(std::span<const uint8_t> report, uint32_t bytesRead) {
        CVyrnJoystickCalibrationDlg::OnInputReport(report, bytesRead);
    }
};

// An ordinary joystick report with the stick at x, y.
std::array<uint8_t, 64> StickReport(uint16_t x, uint16_t y, uint8_t id = 3) {
    std::array<uint8_t, 64> r{};
    r[0] = id;
    r[8] = static_cast<uint8_t>(x), r[9] = static_cast<uint8_t>(x >> 8);
    r[10] = static_cast<uint8_t>(y), r[11] = static_cast<uint8_t>(y >> 8);
    return r;
}

class JoystickDialogTest : public ::testing::Test {
protected:
    JoystickDialogTest() { WriteDefaults(""); }

    void WriteDefaults(const std::string& text) {
        std::ofstream(m_folder.File("vyrnJoystickCalibration.txt")) << text;
    }

    std::shared_ptr<JoystickModel> Plug(FirmwareOptions options = {}) {
        m_model = std::make_shared<JoystickModel>(options);
        m_id = m_backend.Attach(m_model);
        return m_model;
    }

    void Start() {
        m_dialog = std::make_unique<TestJoystickDlg>(m_backend, m_prompts);
        m_dialog->StartModeless();
    }

    void Key(Qt::Key key) { QTest::keyClick(m_dialog->windowHandle(), key); }
    void Space() { Key(Qt::Key_Space); }

    // Moves the simulated stick and waits until the dialog has taken a report
    // made after the move.
    void Stick(uint16_t x, uint16_t y) {
        m_model->SetAxis(Axis::X, x);
        m_model->SetAxis(Axis::Y, y);
        const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
    }

    // Feeds a crafted report (for a joystick that sends none by itself).
    void Feed(uint16_t x, uint16_t y) { m_dialog->FeedReport(StickReport(x, y), 64); }

    int StepsShown() const { return CountShown(*m_dialog, kLabels); }

    int PictureShown() const { return OnlyShown(*m_dialog, kPictures); }

    std::vector<ui::ShownMessage> Messages() const { return m_prompts.Messages(); }

    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    SimHidBackend m_backend;
    std::shared_ptr<JoystickModel> m_model;
    SimHidBackend::DeviceId m_id = -1;
    ui::ScriptedUserPrompts m_prompts;
    std::unique_ptr<TestJoystickDlg> m_dialog;
};

const char kDefaults[] =
    "Edge_Size = 0x0123; Edge_Reduc = 4; Edge_Shift = 5; Edge_BM = 0x0F;\n"
    "Center_Area = 0x0400; Center_Reduc = 2; Center_Shift = 3; Center_BM = 0xF0;\n"
    "Initial_Pos_X = 0x1111; MultInit_XP = 0x22;\n";

// Catches a wizard that captures the wrong positions, writes before the user
// has seen the summary, writes other bytes than the encoded record, or does
// not come back to step 1 for the next joystick, which must start from the
// first one's record.
TEST_F(JoystickDialogTest, CalibratesOneJoystickAfterAnother) {
    WriteDefaults(kDefaults);
    Plug();
    std::array<uint8_t, 256> erased{};
    erased.fill(0xFF);
    m_model->PresetEeprom(0, erased);
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(m_dialog->windowTitle(), kTitle);
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);
    // The pictures stand where their base plates coincide.
    EXPECT_EQ(m_dialog->Control(IDC_STEP1_PICTURE)->geometry(), QRect(95, 230, 175, 204));
    EXPECT_EQ(m_dialog->Control(IDC_STEP2_PICTURE)->geometry(), QRect(95, 216, 175, 218));
    EXPECT_EQ(m_dialog->Control(IDC_STEP3_PICTURE)->geometry(), QRect(95, 230, 181, 204));
    EXPECT_EQ(m_dialog->Control(IDC_STEP4_PICTURE)->geometry(), QRect(95, 230, 175, 204));
    EXPECT_EQ(m_dialog->Control(IDC_STEP5_PICTURE)->geometry(), QRect(74, 230, 196, 204));
    EXPECT_FALSE(m_dialog->IsControlVisible(IDC_READ_EEPROM));

    const struct {
        uint16_t x, y;
    } walk[] = {
        {0x8010, 0x7FF0}, {0x8010, 0x3000}, {0xD000, 0x8000}, {0x8000, 0xC800}, {0x2000, 0x8000}};
    for (size_t i = 0; i < std::size(walk); ++i) {
        SCOPED_TRACE(i + 1);
        Stick(walk[i].x, walk[i].y);
        if (i + 1 == std::size(walk)) {
            // The summary comes before anything is written.
            m_prompts.OnMessage(
                [&](const ui::ShownMessage&) { EXPECT_EQ(m_model->Eeprom()[110], 0xFF); });
        }
        Space();
        EXPECT_EQ(StepsShown(), static_cast<int>(i) + 2);
        EXPECT_EQ(PictureShown(), i + 1 < std::size(walk) ? kPictures[i + 1] : 0);
    }
    m_prompts.OnMessage(nullptr);

    const JoystickCaptures captures = m_dialog->Captures();
    EXPECT_EQ(captures.wXCentre, 0x8010);
    EXPECT_EQ(captures.wYCentre, 0x7FF0);
    EXPECT_EQ(captures.wYMin, 0x3000);
    EXPECT_EQ(captures.wXMax, 0xD000);
    EXPECT_EQ(captures.wYMax, 0xC800);
    EXPECT_EQ(captures.wXMin, 0x2000);

    JoystickCalibrationData expected{};
    ASSERT_EQ(LoadJoystickFile("vyrnJoystickCalibration.txt", expected), 1);
    CalculateJoystickCalibration(captures, expected);
    EXPECT_EQ(m_dialog->CalibrationData(), expected);
    EXPECT_EQ(expected.Edge_BM, 0x0F);  // passed through from the defaults file
    EXPECT_EQ(expected.Initial_Pos_X, 0x4008);

    const std::vector<ui::ShownMessage> summary = {
        {QString::fromStdString(FormatJoystickSummary(captures, expected)),
         kDebug,
         ui::MessageIcon::None,
         {}}};
    EXPECT_EQ(Messages(), summary);
    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(expected, image);
    const auto eeprom = m_model->Eeprom();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), eeprom.begin() + 110));
    EXPECT_EQ(eeprom[109], 0xFF);
    EXPECT_EQ(eeprom[128], 0xFF);

    // SPACE at step 6 does nothing; the unplug brings step 1 back.
    Space();
    EXPECT_EQ(StepsShown(), 6);
    m_backend.Unplug(m_id);
    ASSERT_TRUE(WaitUntil([&] { return StepsShown() == 1; }));
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);
    EXPECT_FALSE(m_dialog->IsDeviceReady());

    // The next joystick: its first SPACE finds it and, the stick centred,
    // passes step 1 in the same press.
    const JoystickCalibrationData first = m_dialog->CalibrationData();
    m_model = std::make_shared<JoystickModel>();
    m_backend.Replug(m_id, m_model);
    Space();
    EXPECT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(StepsShown(), 2);
    m_prompts.Clear();
    const uint16_t ends[][2] = {
        {0x8000, 0x0000}, {0xFFFF, 0x8000}, {0x8000, 0xFFFF}, {0x0000, 0x8000}};
    for (const auto& end : ends) {
        Stick(end[0], end[1]);
        Space();
    }
    EXPECT_EQ(StepsShown(), 6);
    JoystickCalibrationData second = first;
    CalculateJoystickCalibration(m_dialog->Captures(), second);
    EXPECT_EQ(m_dialog->CalibrationData(), second);
    EXPECT_EQ(second.Edge_Size, 0x0123);
    EXPECT_EQ(second.MultInit_XN, 0x81);
    std::array<uint8_t, kJoystickImageSize> secondImage{};
    EncodeJoystickImage(second, secondImage);
    const auto secondEeprom = m_model->Eeprom();
    EXPECT_TRUE(std::equal(secondImage.begin(), secondImage.end(), secondEeprom.begin() + 110));
}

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
    m_backend.Unplug(m_id);
    Start();
    Key(Qt::Key_Return);
    EXPECT_FALSE(m_dialog->isVisible());
}

// Catches a failed write going unnoticed: the joystick unplugged during the
// steps keeps its last readings, the fifth step passes, the write fails with
// its message after the summary, and the unplug watch still resets the wizard.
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
    m_backend.Unplug(m_id);
    Space();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, kDebug);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("DATA\n")));
    EXPECT_EQ(messages[1],
              (ui::ShownMessage{
                  QStringLiteral("Cannot write EEPROM!"), kTitle, ui::MessageIcon::Error, {}}));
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
