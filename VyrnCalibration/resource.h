// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Resource ids of the throttle tool: its dialog, controls, pictures and icon.

inline constexpr int IDD_VYRNCALIBRATION_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// Step labels, in the order the steps show them: 1003, 1002, 1001, 1000, 1008,
// 1009, 1010.
inline constexpr int IDC_STEP4_TEXT = 1000;
inline constexpr int IDC_STEP3_TEXT = 1001;
inline constexpr int IDC_STEP2_TEXT = 1002;
inline constexpr int IDC_STEP1_TEXT = 1003;
inline constexpr int IDC_SUMMARY_LIST = 1004;
inline constexpr int IDC_WRITE_CALIBRATION = 1005;
inline constexpr int IDC_READ_EEPROM = 1006;
inline constexpr int IDC_SUMMARY_CAPTION = 1007;
inline constexpr int IDC_STEP5_TEXT = 1008;
inline constexpr int IDC_STEP6_TEXT = 1009;
inline constexpr int IDC_STEP7_TEXT = 1010;

// Step pictures 1011 to 1016 show bitmaps 129 to 134.
inline constexpr int IDC_STEP1_PICTURE = 1011;
inline constexpr int IDC_STEP2_PICTURE = 1012;
inline constexpr int IDC_STEP3_PICTURE = 1013;
inline constexpr int IDC_STEP4_PICTURE = 1014;
inline constexpr int IDC_STEP5_PICTURE = 1015;
inline constexpr int IDC_STEP6_PICTURE = 1016;

// The line along the bottom that says where the throttle stands.
inline constexpr int IDC_STATUS_TEXT = 1017;
inline constexpr int IDT_UNPLUG_WATCH = 1;
// Looks for the throttle again after it went away before step 7.
inline constexpr int IDT_REPLUG_WATCH = 2;
