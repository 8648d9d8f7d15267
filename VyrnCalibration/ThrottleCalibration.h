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
