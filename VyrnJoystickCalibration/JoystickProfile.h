// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick: the stick's X and Y read low byte first from byte 8 of its
// ordinary report (low X is left, low Y up); its calibration lives at EEPROM
// addresses 110 to 127, which READ EEPROM reads and a calibration writes.

#include "device/DeviceProfile.h"
#include "devicelink/DeviceProtocol.h"

// The axes by name, numbered as the profile lists them.
enum class JoystickAxis { X, Y };

inline constexpr AxisProfile kJoystickAxes[] = {{"X", 8}, {"Y", 10}};

inline constexpr DeviceProfile kJoystickProfile{
    .pszName = "joystick",
    .pszProgramName = "VyrnJoystickCalibration",
    .nProductId = kJoystickProductId,
    .vendorProductWord = kJoystickVendorProductWord,
    .dumpArea = {110, 18},
    .writeArea = {110, 18},
    .byteOrder = ByteOrder::LittleEndian,
    .axes = kJoystickAxes,
    .pszDefaultsFileName = "vyrnJoystickCalibration.txt",
    .pszDumpFileName = "Vyrn_Joystick_FW.txt",
};
static_assert(kJoystickProfile.AxesReportLength() == 12);
