// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/JoystickCalibration.h"

#include <array>
#include <cstdio>
#include <cstdlib>

uint8_t JoystickGain(uint16_t capture, uint16_t centre) {
    const int32_t deflection = std::abs(int32_t{capture} - int32_t{centre});
    const int32_t divisor = deflection - 96;
    // A gain that does not fit the byte saturates rather than wrapping: the
    // shortest deflections the steps accept need the largest gain, and their
    // low 8 bits would give the stick almost none. A deflection of 96 or less
    // cannot come from a passed step check; it gets the largest gain as well.
    if (divisor <= 0) {
        return 0xFF;
    }
    const int32_t gain = 0x400000 / divisor + 1;
    return gain > 0xFF ? 0xFF : static_cast<uint8_t>(gain);
}

std::string FormatJoystickImageDump(std::span<const uint8_t, kJoystickImageSize> image) {
    std::string dump;
    for (size_t i = 0; i < image.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%.2X ", image[i]);
        dump += byte;
        if (i == 7 || i == 15) {
            dump += '\n';
        }
    }
    return dump;
}

void CalculateJoystickCalibration(const JoystickCaptures& c, JoystickCalibrationData& r) {
    r.Initial_Pos_X = c.wXCentre >> 1;
    r.Initial_Pos_Y = c.wYCentre >> 1;
    r.MultInit_XP = JoystickGain(c.wXMax, c.wXCentre);
    r.MultInit_XN = JoystickGain(c.wXMin, c.wXCentre);
    r.MultInit_YP = JoystickGain(c.wYMax, c.wYCentre);
    r.MultInit_YN = JoystickGain(c.wYMin, c.wYCentre);
}

std::string FormatJoystickSummary(const JoystickCaptures& c, const JoystickCalibrationData& r) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "DATA\nCenter X:%.4X, Y:%.4X\nMin X=%.4X, Max X = %.4X\nMin Y=%.4X Max Y=%.4X\n\n"
                  "InitPosX = %.4X, InitPosY = %.4X\nEdgeSize=%.4X\n"
                  "EdgeReduc=%.2X, EdgeShift=%.2X, EdgeBM=%.2X\n"
                  "MultInit XN=%.2X,XP=%.2X,YN=%.2X,YP=%.2X\nCenterArea=%.4X\n"
                  "Center Reduc=%.2X,Shift=%.2X,BM=%.2X\n\n",
                  c.wXCentre, c.wYCentre, c.wXMin, c.wXMax, c.wYMin, c.wYMax, r.Initial_Pos_X,
                  r.Initial_Pos_Y, r.Edge_Size, r.Edge_Reduc, r.Edge_Shift, r.Edge_BM,
                  r.MultInit_XN, r.MultInit_XP, r.MultInit_YN, r.MultInit_YP, r.Center_Area,
                  r.Center_Reduc, r.Center_Shift, r.Center_BM);
    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(r, image);
    return text + FormatJoystickImageDump(image);
}
