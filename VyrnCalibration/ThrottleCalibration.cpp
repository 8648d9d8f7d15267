// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/ThrottleCalibration.h"

#include <cstdio>

namespace {

// The firmware's formulas are defined in signed 32-bit arithmetic whose
// products wrap; evaluate in 64 bits and keep the low 32.
int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Signed division truncating toward zero. A zero divisor (a lever, trim or
// slew range that collapsed onto its dead zone) has no meaningful quotient: it
// is taken as 0, so that the formula yields its constant term and the rest of
// the calibration still completes and is written. No dividend of these
// formulas comes near INT32_MIN, so the quotient always fits.
int32_t Divide(int32_t dividend, int32_t divisor) {
    return divisor == 0 ? 0 : dividend / divisor;
}

uint16_t Low16(int32_t v) {
    return static_cast<uint16_t>(v);
}
uint8_t Low8(int32_t v) {
    return static_cast<uint8_t>(v);
}

// Readings in units of the dead zone fields (256 readings each).
int32_t DeadZone(uint8_t field) {
    return int32_t{field} * 256;
}

// The multiplier numerator for an axis with dead zone z: (z / 2 + 32767) * 128.
int32_t MultiplierNumerator(int32_t z) {
    return Wrap32((int64_t{z / 2} + 32767) * 128);
}

// The slew multipliers measured up and down from the middle of the range, then
// halved together, one shift count at a time, until both fit a byte.
void CalculateSlewAxis(uint16_t wMin, uint16_t wMax, uint8_t deadZone, uint8_t& multShifts,
                       uint8_t& multInitP, uint8_t& multInitN) {
    const int32_t z = DeadZone(deadZone);
    const int32_t k = MultiplierNumerator(z);
    uint16_t p = Low16(Divide(k, int32_t{wMax} - 32768 - z - 128) + 6);
    uint16_t n = Low16(Divide(k, 32768 - int32_t{wMin} - z - 128) + 6);
    while (p >= 256 || n >= 256) {
        --multShifts;
        p >>= 1;
        n >>= 1;
    }
    multInitP = static_cast<uint8_t>(p);
    multInitN = static_cast<uint8_t>(n);
}

struct LeverResult {
    uint16_t initialMin, idleSize;
    uint8_t multInit;
};

LeverResult CalculateLever(uint16_t wMin, uint16_t wMax, uint16_t wCur, uint8_t deadZone) {
    const int32_t z = DeadZone(deadZone);
    const int32_t span = int32_t{wMax} - wMin - z - 128;
    LeverResult r{};
    r.initialMin = Low16(int32_t{wMin} + z + 832);
    r.idleSize =
        Low16(Divide(Wrap32(int64_t{span} * 32767), int32_t{wCur} - wMin - z - 1408) - 32767);
    r.multInit = Low8(Divide(Wrap32((int64_t{r.idleSize} + 32767) * 128), span / 2) + 3);
    return r;
}

uint16_t IdleButtonThreshold(int32_t ratio, uint16_t idleSizeLT) {
    const uint32_t product = static_cast<uint32_t>(ratio) * idleSizeLT;
    return static_cast<uint16_t>(product / 100 + 32767);
}

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

}  // namespace

void CalculateThrottleCalibration(const ThrottleCaptureStats& s, ThrottleCalibrationData& r) {
    const LeverResult left = CalculateLever(s.wLTMin, s.wLTMax, s.wLTCur, r.Standard_DZ_LT);
    const LeverResult right = CalculateLever(s.wRTMin, s.wRTMax, s.wRTCur, r.Standard_DZ_RT);
    r.Initial_Min_LT = left.initialMin;
    r.Initial_Min_RT = right.initialMin;
    r.Initial_Min_T = s.wTrimCur;
    r.IdleSize_LT = left.idleSize;
    r.IdleSize_RT = right.idleSize;

    CalculateSlewAxis(s.wSlewXMin, s.wSlewXMax, r.Standard_DZ_SX, r.MultShifts_SX, r.MultInit_SXP,
                      r.MultInit_SXN);
    CalculateSlewAxis(s.wSlewYMin, s.wSlewYMax, r.Standard_DZ_SY, r.MultShifts_SY, r.MultInit_SYP,
                      r.MultInit_SYN);

    // The trim is measured from its centre detent, with no reduction.
    const int32_t zt = DeadZone(r.Standard_DZ_T);
    const int32_t kt = MultiplierNumerator(zt);
    r.MultInit_TP = Low8(Divide(kt, int32_t{s.wTrimMax} - s.wTrimCur - zt - 128) + 6);
    r.MultInit_TN = Low8(Divide(kt, int32_t{s.wTrimCur} - s.wTrimMin - zt - 128) + 6);

    r.MultInit_LT = left.multInit;
    r.MultInit_RT = right.multInit;

    // Both thresholds follow the left lever's idle size.
    r.Idle_Btn_Start = IdleButtonThreshold(r.nIdle_Btn_Start_Ratio, r.IdleSize_LT);
    r.Idle_Btn_Stop = IdleButtonThreshold(r.nIdle_Btn_Stop_Ratio, r.IdleSize_LT);
}

std::vector<std::string> FormatThrottleSummary(const ThrottleCalibrationData& r) {
    return {
        Format("Slew X: Mul.Init+:0x%.2X, Mul.Init-:0x%.2X", r.MultInit_SXP, r.MultInit_SXN),
        Format("Slew Y: Mul.Init+:0x%.2X, Mul.Init-:0x%.2X", r.MultInit_SYP, r.MultInit_SYN),
        Format("TRIM: Mul.Init+:0x%.2X, Mul.Init-:0x%.2X", r.MultInit_TP, r.MultInit_TN),
        Format("LEFT Throttle: Min:0x%.4X, IdleSize:0x%.4X, Mul.Init:0x%.2X", r.Initial_Min_LT,
               r.IdleSize_LT, r.MultInit_LT),
        Format("RIGHT Throttle: Min:0x%.4X, IdleSize:0x%.4X, Mul.Init:0x%.2X", r.Initial_Min_RT,
               r.IdleSize_RT, r.MultInit_RT),
        Format("Idle Btn Start = 0x%.4X\n", r.Idle_Btn_Start),
        Format("Idle Btn Stop  = 0x%.4X\n", r.Idle_Btn_Stop),
    };
}

std::string CapturedRangeQuestion(const ThrottleCaptureStats& stats) {
    constexpr char kLevers[] = "Did you push both levers to MAX and pull them to OFF?";
    const struct {
        const char* name;
        uint16_t min, max;
        const char* action;
    } axes[] = {
        {"left lever", stats.wLTMin, stats.wLTMax, kLevers},
        {"right lever", stats.wRTMin, stats.wRTMax, kLevers},
        {"trim wheel", stats.wTrimMin, stats.wTrimMax, "Did you turn it to INCR and to DECR?"},
        {"slew control", stats.wSlewXMin, stats.wSlewXMax,
         "Did you move it to the left and to the right?"},
        {"slew control", stats.wSlewYMin, stats.wSlewYMax, "Did you move it up and down?"},
    };
    std::string question;
    for (const auto& axis : axes) {
        // Before the first reading the minimum stands above the maximum.
        const uint32_t range = axis.max >= axis.min ? axis.max - axis.min : 0;
        if (range >= kSmallestCapturedRange) {
            continue;
        }
        question += "The " + std::string(axis.name) + " moved over only " +
                    std::to_string(range * 100 / 0xFFFF) + " % of its range. " + axis.action + "\n";
    }
    return question.empty() ? question : question + "Write this calibration anyway?";
}
