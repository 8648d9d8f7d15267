// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick's calibration arithmetic and the summary shown before a write.

#include <cstdint>
#include <span>
#include <string>

#include "VyrnJoystickCalibration/JoystickCalibrationData.h"

// The stick positions captured by the steps: the centre and the four ends.
struct JoystickCaptures {
    uint16_t wXCentre, wYCentre;
    uint16_t wXMin, wXMax;
    uint16_t wYMin, wYMax;
};

// Sets Initial_Pos_X/Y and the four MultInit gains from the captures; the
// other eight fields keep the values of the defaults file.
void CalculateJoystickCalibration(const JoystickCaptures& captures,
                                  JoystickCalibrationData& record);

// The gain for a deflection of |capture - centre| readings.
uint8_t JoystickGain(uint16_t capture, uint16_t centre);

// The image bytes in address order, each as two hex digits and a blank, eight
// to a line: the dump that the summary and the read-back message end with.
std::string FormatJoystickImageDump(std::span<const uint8_t, kJoystickImageSize> image);

// The whole text of the summary box: the captures, every field of the record,
// and the 18 image bytes as a hex dump.
std::string FormatJoystickSummary(const JoystickCaptures& captures,
                                  const JoystickCalibrationData& record);
