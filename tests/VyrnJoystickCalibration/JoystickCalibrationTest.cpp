// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "VyrnJoystickCalibration/JoystickCalibration.h"

namespace {

// Catches a wrong gain formula, a missing absolute value, and the wrap of the
// low 8 bits that would give the shortest accepted deflections almost no gain.
TEST(JoystickCalibrationTest, GainByDeflection) {
    const struct {
        int deflection;
        uint8_t gain;
    } cases[] = {
        {33792, 0x7D},                  // the longest deflection the steps accept: q = 124
        {32768, 0x81},                  // q = 128
        {32767, 0x81},  {16545, 0xFF},  // q = 254, exactly the largest byte
        {16544, 0xFF},                  // q = 255: q + 1 no longer fits and saturates
        {0x4000, 0xFF}, {15360, 0xFF},  // the shortest deflection the steps accept
        {97, 0xFF},                     // divisor 1
        {96, 0xFF},                     // divisor 0
        {0, 0xFF},                      // divisor below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deflection);
        // Each deflection above and below the ends of the centre window, where it fits.
        for (const int centre : {0x7C00, 0x8400}) {
            if (centre + c.deflection <= 0xFFFF) {
                EXPECT_EQ(JoystickGain(static_cast<uint16_t>(centre + c.deflection),
                                       static_cast<uint16_t>(centre)),
                          c.gain);
            }
            if (centre - c.deflection >= 0) {
                EXPECT_EQ(JoystickGain(static_cast<uint16_t>(centre - c.deflection),
                                       static_cast<uint16_t>(centre)),
                          c.gain);
            }
        }
    }
}

// Catches a centre rounded instead of halved, and gains sent to the wrong
// fields; the eight fields from the defaults file must pass through.
TEST(JoystickCalibrationTest, ComputedFieldsAndPassThrough) {
    JoystickCalibrationData record{};
    record.Edge_Size = 0x1234, record.Edge_Reduc = 1, record.Edge_Shift = 2, record.Edge_BM = 3;
    record.Center_Area = 0x0400, record.Center_Reduc = 4, record.Center_Shift = 5,
    record.Center_BM = 6;
    JoystickCaptures c{};
    c.wXCentre = 0x8001, c.wYCentre = 0x8400;
    c.wXMin = 0x8001 - 32768, c.wXMax = 0x8001 + 16000;  // gains 0x81 and 0xFF
    c.wYMin = 0x0000, c.wYMax = 0xFFFF;                  // 33792: 0x7D; 31743: q = 132, 0x85
    CalculateJoystickCalibration(c, record);
    EXPECT_EQ(record.Initial_Pos_X, 0x4000);
    EXPECT_EQ(record.Initial_Pos_Y, 0x4200);
    EXPECT_EQ(record.MultInit_XN, 0x81);
    EXPECT_EQ(record.MultInit_XP, 0xFF);
    EXPECT_EQ(record.MultInit_YN, 0x7D);
    EXPECT_EQ(record.MultInit_YP, 0x85);
    EXPECT_EQ(record.Edge_Size, 0x1234);
    EXPECT_EQ(record.Edge_Reduc, 1);
    EXPECT_EQ(record.Edge_Shift, 2);
    EXPECT_EQ(record.Edge_BM, 3);
    EXPECT_EQ(record.Center_Area, 0x0400);
    EXPECT_EQ(record.Center_Reduc, 4);
    EXPECT_EQ(record.Center_Shift, 5);
    EXPECT_EQ(record.Center_BM, 6);
}

// Catches any slip in the summary box: its lines, digit counts, value order
// and the hex dump of the image with its blanks and line breaks.
TEST(JoystickCalibrationTest, WorkedExampleSummaryAndImage) {
    JoystickCalibrationData record{};
    JoystickCaptures c{};
    c.wXCentre = c.wYCentre = 0x8000;
    c.wXMin = c.wYMin = 0x0000;
    c.wXMax = c.wYMax = 0xFFFF;
    CalculateJoystickCalibration(c, record);

    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(record, image);
    const std::array<uint8_t, kJoystickImageSize> expectedImage = {
        0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x81, 0x81, 0x81, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(image, expectedImage);

    EXPECT_EQ(FormatJoystickSummary(c, record),
              "DATA\n"
              "Center X:8000, Y:8000\n"
              "Min X=0000, Max X = FFFF\n"
              "Min Y=0000 Max Y=FFFF\n"
              "\n"
              "InitPosX = 4000, InitPosY = 4000\n"
              "EdgeSize=0000\n"
              "EdgeReduc=00, EdgeShift=00, EdgeBM=00\n"
              "MultInit XN=81,XP=81,YN=81,YP=81\n"
              "CenterArea=0000\n"
              "Center Reduc=00,Shift=00,BM=00\n"
              "\n"
              "00 40 00 40 00 00 00 00 \n"
              "00 81 81 81 81 00 00 00 \n"
              "00 00 ");
}

}  // namespace
