// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VyrnCalibration/ThrottleCalibration.h"

namespace {

// The statistics and defaults of a calibration walked through by hand, whose
// every result is known.
ThrottleCaptureStats WorkedStats() {
    ThrottleCaptureStats s{};
    s.wLTMin = 0x0500, s.wLTMax = 0xFA00, s.wLTCur = 0xE000;
    s.wRTMin = 0x0480, s.wRTMax = 0xF980, s.wRTCur = 0xDF00;
    s.wTrimMin = 0x0200, s.wTrimMax = 0xFE00, s.wTrimCur = 0x7F80;
    s.wSlewXMin = 0x0300, s.wSlewXMax = 0xFD00;
    s.wSlewYMin = 0x0280, s.wSlewYMax = 0xFC80;
    return s;
}

ThrottleCalibrationData WorkedRecord() {
    ThrottleCalibrationData r{};
    r.Standard_DZ_SX = 2, r.Standard_DZ_SY = 2, r.Standard_DZ_T = 1;
    r.Standard_DZ_LT = 3, r.Standard_DZ_RT = 4;
    r.MultShifts_SX = 7, r.MultShifts_SY = 7;
    r.nIdle_Btn_Start_Ratio = 33, r.nIdle_Btn_Stop_Ratio = 66;
    return r;
}

ThrottleCalibrationData WorkedResult() {
    ThrottleCalibrationData r = WorkedRecord();
    r.Initial_Min_LT = 0x0B40, r.Initial_Min_RT = 0x0BC0, r.Initial_Min_T = 0x7F80;
    r.IdleSize_LT = 0x12D9, r.IdleSize_RT = 0x134A;
    r.MultInit_SXP = 0x8C, r.MultInit_SXN = 0x8C, r.MultInit_SYP = 0x8D, r.MultInit_SYN = 0x8C;
    r.MultInit_TP = 0x89, r.MultInit_TN = 0x8A, r.MultInit_LT = 0x9E, r.MultInit_RT = 0x9F;
    r.Idle_Btn_Start = 0x8637, r.Idle_Btn_Stop = 0x8C6F;
    return r;
}

struct Case {
    const char* name;
    std::function<void(ThrottleCaptureStats&, ThrottleCalibrationData&)> change;
    std::function<void(ThrottleCalibrationData&)> expect;  // applied to the worked result
};

// Catches any slip in the widths, roundings and wrap-arounds of the formulas:
// each row changes the worked example and states every field that must change
// with it; all other fields must equal the worked result.
TEST(ThrottleCalibrationTest, WorkedExampleAndVariants) {
    const Case cases[] = {
        {"worked example", [](auto&, auto&) {}, [](auto&) {}},
        {"slew X never moved: negative quotients, eight halvings, shift count wraps",
         [](auto& s, auto&) { s.wSlewXMin = s.wSlewXMax = 0x8000; },
         [](auto& r) { r.MultInit_SXP = r.MultInit_SXN = 0xE6, r.MultShifts_SX = 0xFF; }},
        {"slew X from 0x6000 to 0xA000: two halvings",
         [](auto& s, auto&) { s.wSlewXMin = 0x6000, s.wSlewXMax = 0xA000; },
         [](auto& r) { r.MultInit_SXP = r.MultInit_SXN = 0x8D, r.MultShifts_SX = 5; }},
        {"P = 300 with N = 137: one halving, and the smaller value is halved too",
         [](auto& s, auto&) { s.wSlewXMin = 0, s.wSlewXMax = 47785; },
         [](auto& r) { r.MultInit_SXP = 150, r.MultInit_SXN = 68, r.MultShifts_SX = 6; }},
        {"ratios 0 and 100",
         [](auto&, auto& r) { r.nIdle_Btn_Start_Ratio = 0, r.nIdle_Btn_Stop_Ratio = 100; },
         [](auto& r) {
             r.nIdle_Btn_Start_Ratio = 0, r.nIdle_Btn_Stop_Ratio = 100;
             r.Idle_Btn_Start = 0x7FFF, r.Idle_Btn_Stop = 0x12D9 + 0x7FFF;
         }},
        {"ratio product wraps as unsigned 32 bits",
         [](auto&, auto& r) { r.nIdle_Btn_Start_Ratio = -1; },
         [](auto& r) {
             r.nIdle_Btn_Start_Ratio = -1;
             // (0xFFFFFFFF * 0x12D9 mod 2^32) / 100 + 0x7FFF, low 16 bits
             r.Idle_Btn_Start = static_cast<uint16_t>((0xFFFFFFFFu * 0x12D9u) / 100 + 0x7FFF);
         }},
        {"no defaults file: dead zones and shift counts 0, halvings wrap from 0",
         [](auto& s, auto& r) {
             s.wSlewXMin = s.wSlewXMax = 0x8000;
             r = ThrottleCalibrationData{};
             r.nIdle_Btn_Start_Ratio = 33, r.nIdle_Btn_Stop_Ratio = 66;
         },
         [](auto& r) {
             r = ThrottleCalibrationData{};
             r.nIdle_Btn_Start_Ratio = 33, r.nIdle_Btn_Stop_Ratio = 66;
             // Without dead zones each lever's base is its minimum + 832.
             r.Initial_Min_LT = 0x0840, r.Initial_Min_RT = 0x07C0, r.Initial_Min_T = 0x7F80;
             r.IdleSize_LT = 0x1295, r.IdleSize_RT = 0x12ED;
             // -32761 kept to 16 bits is 0x8007; eight halvings leave 0x80.
             r.MultInit_SXP = r.MultInit_SXN = 0x80, r.MultShifts_SX = 0xF8;
             r.MultInit_SYP = 0x8A, r.MultInit_SYN = 0x89;
             r.MultInit_TP = 0x88, r.MultInit_TN = 0x89;
             r.MultInit_LT = 0x9C, r.MultInit_RT = 0x9C;
             r.Idle_Btn_Start = 0x8620, r.Idle_Btn_Stop = 0x8C42;
         }},
        {"idle reading on the dead zone: zero divisor, quotient taken as 0",
         [](auto& s, auto&) { s.wLTCur = 0x0500 + 3 * 256 + 1408; },
         [](auto& r) {
             r.IdleSize_LT = static_cast<uint16_t>(-32767);
             r.MultInit_LT = static_cast<uint8_t>(((0x8001 + 32767) * 128) / (61824 / 2) + 3);
             r.Idle_Btn_Start = static_cast<uint16_t>(33u * 0x8001 / 100 + 0x7FFF);
             r.Idle_Btn_Stop = static_cast<uint16_t>(66u * 0x8001 / 100 + 0x7FFF);
         }},
        {"lever span of 0: zero divisor in the lever multiplier",
         [](auto& s, auto&) { s.wRTMax = 0x0480 + 4 * 256 + 128; },
         [](auto& r) {
             // Span 0: the idle size quotient is 0 and the multiplier is its constant 3.
             r.IdleSize_RT = static_cast<uint16_t>(-32767);
             r.MultInit_RT = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrottleCaptureStats stats = WorkedStats();
        ThrottleCalibrationData record = WorkedRecord();
        c.change(stats, record);
        ThrottleCalibrationData expected = WorkedResult();
        c.expect(expected);
        CalculateThrottleCalibration(stats, record);
        EXPECT_EQ(record, expected)
            << FormatThrottleSummary(record)[0] << " / " << FormatThrottleSummary(record)[3];
    }
}

// Catches fields the computation must leave alone being touched: they reach
// the device exactly as the defaults file gave them.
TEST(ThrottleCalibrationTest, LeavesLoadedFieldsAlone) {
    ThrottleCalibrationData record = WorkedRecord();
    record.FW_Checksum = 0x123456, record.SerialNum = 0xCAFEF00D, record.TestPrgStatus = 0x5A;
    record.TrimCenDZ = 9, record.MultShifts_T = 4, record.MultShifts_LT = 5,
    record.MultShifts_RT = 6;
    record.Center_Area = 0x4321, record.Center_Reduc = 1, record.Center_Shift = 2,
    record.Center_BM = 3;
    record.Initial_Min_SX = 0x1111, record.Initial_Min_SY = 0x2222;
    const ThrottleCalibrationData before = record;
    CalculateThrottleCalibration(WorkedStats(), record);
    EXPECT_EQ(record.FW_Checksum, before.FW_Checksum);
    EXPECT_EQ(record.SerialNum, before.SerialNum);
    EXPECT_EQ(record.TestPrgStatus, before.TestPrgStatus);
    EXPECT_EQ(record.TrimCenDZ, before.TrimCenDZ);
    EXPECT_EQ(record.MultShifts_T, before.MultShifts_T);
    EXPECT_EQ(record.MultShifts_LT, before.MultShifts_LT);
    EXPECT_EQ(record.MultShifts_RT, before.MultShifts_RT);
    EXPECT_EQ(record.Center_Area, before.Center_Area);
    EXPECT_EQ(record.Center_Reduc, before.Center_Reduc);
    EXPECT_EQ(record.Center_Shift, before.Center_Shift);
    EXPECT_EQ(record.Center_BM, before.Center_BM);
    EXPECT_EQ(record.Initial_Min_SX, before.Initial_Min_SX);
    EXPECT_EQ(record.Initial_Min_SY, before.Initial_Min_SY);
}

// Catches a format slip in the summary: field order, digit counts, the line
// feeds of the last two lines and the aligned equals signs.
TEST(ThrottleCalibrationTest, SummaryLines) {
    const std::vector<std::string> expected = {
        "Slew X: Mul.Init+:0x8C, Mul.Init-:0x8C",
        "Slew Y: Mul.Init+:0x8D, Mul.Init-:0x8C",
        "TRIM: Mul.Init+:0x89, Mul.Init-:0x8A",
        "LEFT Throttle: Min:0x0B40, IdleSize:0x12D9, Mul.Init:0x9E",
        "RIGHT Throttle: Min:0x0BC0, IdleSize:0x134A, Mul.Init:0x9F",
        "Idle Btn Start = 0x8637\n",
        "Idle Btn Stop  = 0x8C6F\n",
    };
    EXPECT_EQ(FormatThrottleSummary(WorkedResult()), expected);
}

}  // namespace

namespace {

// Catches a range check that lets an axis through that was never taken
// through its travel, stops a throttle that was, names the wrong axis or
// action, or takes the start values (minimum above maximum) for a range.
TEST(CapturedRangeQuestion, NamesEachAxisThatMovedTooLittle) {
    constexpr ThrottleCaptureStats kSwept{0x0500, 0xFA00, 0xE000, 0x0480, 0xF980, 0xDF00, 0x0200,
                                          0xFE00, 0x7F80, 0x0300, 0xFD00, 0x0280, 0xFC80};
    const struct {
        const char* name;
        void (*change)(ThrottleCaptureStats&);
        const char* question;
    } cases[] = {
        {"every axis swept", [](ThrottleCaptureStats&) {}, ""},
        {"a quarter exactly is enough",
         [](ThrottleCaptureStats& s) { s.wLTMin = 0x1000, s.wLTMax = 0x5000; }, ""},
        {"left lever one short of a quarter",
         [](ThrottleCaptureStats& s) { s.wLTMin = 0x1000, s.wLTMax = 0x4FFF; },
         "The left lever moved over only 24 % of its range. Did you push both levers to MAX and "
         "pull them to OFF?\nWrite this calibration anyway?"},
        {"right lever never read", [](ThrottleCaptureStats& s) { s.wRTMin = 0xFFFF, s.wRTMax = 0; },
         "The right lever moved over only 0 % of its range. Did you push both levers to MAX and "
         "pull them to OFF?\nWrite this calibration anyway?"},
        {"trim and both slew axes",
         [](ThrottleCaptureStats& s) {
             s.wTrimMin = 0x7000, s.wTrimMax = 0x8000;
             s.wSlewXMin = s.wSlewXMax = s.wSlewYMin = s.wSlewYMax = 0x8000;
         },
         "The trim wheel moved over only 6 % of its range. Did you turn it to INCR and to DECR?\n"
         "The slew control moved over only 0 % of its range. Did you move it to the left and to "
         "the right?\n"
         "The slew control moved over only 0 % of its range. Did you move it up and down?\n"
         "Write this calibration anyway?"},
    };
    for (const auto& row : cases) {
        ThrottleCaptureStats stats = kSwept;
        row.change(stats);
        EXPECT_EQ(CapturedRangeQuestion(stats), row.question) << row.name;
    }
}

}  // namespace
