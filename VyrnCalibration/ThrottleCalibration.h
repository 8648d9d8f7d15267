// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle's calibration arithmetic: from the statistics captured while the
// user walks the steps to the values the throttle's EEPROM receives.

#include <cstdint>
#include <string>
#include <vector>

#include "VyrnCalibration/ThrottleCalibrationData.h"

// One copy of the capture statistics, taken when the computation starts.
struct ThrottleCaptureStats {
    uint16_t wLTMin, wLTMax, wLTCur;
    uint16_t wRTMin, wRTMax, wRTCur;
    uint16_t wTrimMin, wTrimMax, wTrimCur;
    uint16_t wSlewXMin, wSlewXMax;
    uint16_t wSlewYMin, wSlewYMax;
};

// Computes Initial_Min_LT/RT/T, IdleSize_LT/RT, MultShifts_SX/SY (adjusted
// from their loaded values), the eight MultInit values and the idle button
// thresholds, from the statistics and the record's dead zones, shift counts
// and ratios. Every other field stays as it is.
void CalculateThrottleCalibration(const ThrottleCaptureStats& stats,
                                  ThrottleCalibrationData& record);

// The seven summary lines of a computed record.
std::vector<std::string> FormatThrottleSummary(const ThrottleCalibrationData& record);

// An axis that moved over less than this part of the 16-bit scale was not
// taken through its travel: its calibration would break the throttle.
inline constexpr uint32_t kSmallestCapturedRange = 0x10000 / 4;

// The question to ask before a write when an axis moved over too little of
// its range: one line for each such axis, naming it, how far it moved and
// what it should have done, then whether to write anyway. Empty when every
// axis moved far enough.
std::string CapturedRangeQuestion(const ThrottleCaptureStats& stats);
