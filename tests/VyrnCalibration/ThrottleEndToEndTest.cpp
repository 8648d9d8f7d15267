// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>

#include "ThrottleDialogFixture.h"

namespace {

// Catches a wizard that loses a step, captures the wrong readings or sends the
// wrong bytes: six SPACE presses with the axes moved as a user would leave the
// throttle's EEPROM holding, at 18 to 62, the image of the computed record
// with the slew centres where the control rested, and nothing else changed;
// and a write without its backup of addresses 0 to 62 before it, or whose
// read-back fails where the write went through (it would show its message).
TEST_P(ThrottleEndToEndTest, SixSpacePressesCalibrateTheThrottle) {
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
    ASSERT_TRUE(WaitForCalibrationWrite());
    EXPECT_EQ(OnlyBackupBytes(), std::vector<uint8_t>(before.begin(), before.begin() + 63));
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
    ASSERT_TRUE(m_bench->Unplug());
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_TRUE(m_dialog->CalibrationDone());
    const std::vector<ui::ShownMessage> done = {{QStringLiteral("You have completed calibration."),
                                                 kTitle,
                                                 ui::MessageIcon::Information,
                                                 {}}};
    EXPECT_EQ(Messages(), done);
}

// Catches a throttle that is unplugged and plugged in again in the middle of
// the wizard and never delivers readings again, a SPACE that moves a step on
// while it is away, or statistics lost with the connection.
TEST_P(ThrottleEndToEndTest, UnplugAndReplugInTheMiddleOfTheWizard) {
    WriteDefaults(kWorkedDefaults);
    CalibrateWithUnplugAt(4);
}

}  // namespace
