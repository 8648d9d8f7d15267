// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>

#include "JoystickDialogFixture.h"

namespace {

// Catches a wizard that captures the wrong positions, writes before the user
// has seen the summary, writes other bytes than the encoded record, or does
// not come back to step 1 for the next joystick, which must start from the
// first one's record; and a write without its backup of addresses 110 to 127
// before it, or whose read-back fails where the write went through.
TEST_P(JoystickEndToEndTest, CalibratesOneJoystickAfterAnother) {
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
    ASSERT_TRUE(WaitForCalibrationWrite());
    EXPECT_EQ(OnlyBackupBytes(), std::vector<uint8_t>(18, 0xFF));
    const auto eeprom = m_model->Eeprom();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), eeprom.begin() + 110));
    EXPECT_EQ(eeprom[109], 0xFF);
    EXPECT_EQ(eeprom[128], 0xFF);

    // SPACE at step 6 does nothing; the unplug brings step 1 back.
    Space();
    EXPECT_EQ(StepsShown(), 6);
    ASSERT_TRUE(m_bench->Unplug());
    ASSERT_TRUE(WaitUntil([&] { return StepsShown() == 1; }));
    EXPECT_EQ(PictureShown(), IDC_STEP1_PICTURE);
    EXPECT_FALSE(m_dialog->IsDeviceReady());

    // The next joystick: its first SPACE finds it and, the stick centred,
    // passes step 1 in the same press.
    const JoystickCalibrationData first = m_dialog->CalibrationData();
    m_model = std::make_shared<JoystickModel>();
    ASSERT_TRUE(m_bench->Replug(m_model));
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
    ASSERT_TRUE(WaitForCalibrationWrite());
    const auto secondEeprom = m_model->Eeprom();
    EXPECT_TRUE(std::equal(secondImage.begin(), secondImage.end(), secondEeprom.begin() + 110));
}

}  // namespace
