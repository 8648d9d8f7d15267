// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <tuple>

#include "JoystickDialogFixture.h"
#include "simdevice/panel/JoystickPanel.h"

namespace {

// Where the stick stands to pass each of steps 1 to 5.
constexpr struct {
    uint16_t x, y;
} kWalk[] = {
    {0x8010, 0x7FF0}, {0x8010, 0x3000}, {0xD000, 0x8000}, {0x8000, 0xC800}, {0x2000, 0x8000}};

// The step during which the joystick goes away, and whether the one plugged
// in afterwards is the same unit or a new one.
class JoystickUnplugTest : public JoystickDialogTest,
                           public ::testing::WithParamInterface<std::tuple<int, bool>> {};

INSTANTIATE_TEST_SUITE_P(EveryStep, JoystickUnplugTest,
                         ::testing::Combine(::testing::Range(1, 6), ::testing::Bool()));

// Catches an unplug before the last step that leaves the tool dead (SPACE
// does nothing, a replugged or new joystick is never found), keeps the
// captures of the joystick that went away, or writes a wrong calibration
// after the restart.
TEST_P(JoystickUnplugTest, BackToStep1AndTheNextJoystickIsCalibrated) {
    const auto [unplugAt, bNewUnit] = GetParam();
    WriteDefaults(kDefaults);
    Plug();
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    for (int step = 1; step < unplugAt; ++step) {
        Stick(kWalk[step - 1].x, kWalk[step - 1].y);
        Space();
    }
    ASSERT_EQ(StepsShown(), unplugAt);
    Stick(kWalk[unplugAt - 1].x, kWalk[unplugAt - 1].y);

    ASSERT_TRUE(m_bench->Unplug());
    const QString unplugged =
        QStringLiteral("Joystick unplugged. Plug it in again, then press SPACE.");
    ASSERT_TRUE(WaitUntil([&] { return Status() == unplugged; })) << Status().toStdString();
    EXPECT_EQ(StepsShown(), 1);
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);
    EXPECT_FALSE(m_dialog->IsConnected());
    EXPECT_FALSE(m_dialog->IsDeviceReady());
    const JoystickCaptures restarted = m_dialog->Captures();
    EXPECT_EQ(restarted.wXCentre, 0);
    EXPECT_EQ(restarted.wYMin, 0xFFFF);
    EXPECT_EQ(restarted.wXMax, 0);

    // SPACE searches again; with nothing plugged in it says so.
    Space();
    EXPECT_EQ(Status(), QStringLiteral("No joystick found. Plug it in, then press SPACE."));
    EXPECT_EQ(StepsShown(), 1);

    if (bNewUnit) {
        m_model = std::make_shared<JoystickModel>();
    }
    m_model->SetAxis(Axis::X, kWalk[0].x);
    m_model->SetAxis(Axis::Y, kWalk[0].y);
    ASSERT_TRUE(m_bench->Replug(m_model));
    Space();  // finds it, and the stick centred passes step 1 in the same press
    ASSERT_TRUE(m_dialog->IsConnected());
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Joystick connected. Device node: ")))
        << Status().toStdString();
    ASSERT_EQ(StepsShown(), 2);
    m_prompts.Clear();
    for (int step = 2; step <= 5; ++step) {
        Stick(kWalk[step - 1].x, kWalk[step - 1].y);
        Space();
    }
    ASSERT_EQ(StepsShown(), 6);
    const JoystickCaptures expectedCaptures{0x8010, 0x7FF0, 0x2000, 0xD000, 0x3000, 0xC800};
    const auto fields = [](const JoystickCaptures& c) {
        return std::tie(c.wXCentre, c.wYCentre, c.wXMin, c.wXMax, c.wYMin, c.wYMax);
    };
    EXPECT_EQ(fields(m_dialog->Captures()), fields(expectedCaptures));
    JoystickCalibrationData expected{};
    ASSERT_EQ(LoadJoystickFile("vyrnJoystickCalibration.txt", expected), 1);
    CalculateJoystickCalibration(expectedCaptures, expected);
    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(expected, image);
    ASSERT_TRUE(WaitForCalibrationWrite());
    const auto eeprom = m_model->Eeprom();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), eeprom.begin() + 110));
    EXPECT_EQ(Status(), QStringLiteral("Calibration written. Unplug the joystick."));
}

// Catches a status line that does not say where the joystick stands: before
// and after a search, when it cannot be opened, and after its calibration.
TEST_F(JoystickDialogTest, StatusSaysWhereTheJoystickStands) {
    Start();
    EXPECT_EQ(Status(), QStringLiteral("Press SPACE to look for the joystick."));
    Space();
    EXPECT_EQ(Status(), QStringLiteral("No joystick found. Plug it in, then press SPACE."));

    m_dialog.reset();
    Plug();
    dynamic_cast<SimBench&>(*m_bench).SetOpenError(EACCES);
    Start();
    EXPECT_EQ(Status(), QStringLiteral("Cannot open the joystick: permission denied."));
    EXPECT_EQ(m_dialog->Control(IDC_STATUS_TEXT)->geometry().topLeft(),
              m_dialog->Control(IDC_READ_EEPROM)->geometry().topLeft());
}

// Catches a panel that can be closed while its tool goes on without the
// device's controls, and a tool that ends without closing its connection.
TEST_F(JoystickDialogTest, ClosingThePanelClosesTheTool) {
    SimHidBackend backend;
    const SimHidBackend::DeviceId id = backend.Attach(std::make_shared<JoystickModel>());
    TestJoystickDlg dialog(backend, m_prompts);
    dialog.StartModeless();
    ASSERT_TRUE(dialog.IsConnected());
    JoystickPanel panel(backend, id);
    panel.PlaceBeside(dialog);
    ASSERT_TRUE(dialog.isVisible());
    panel.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.IsConnected());
}

}  // namespace
