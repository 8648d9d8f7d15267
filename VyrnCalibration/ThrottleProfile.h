// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle: five axes read high byte first from byte 16 of its ordinary
// report; READ EEPROM reads addresses 0 to 62, a calibration writes 18 to 62.

#include "device/DeviceProfile.h"
#include "devicelink/DeviceProtocol.h"

// The axes by name, numbered as the profile lists them.
enum class ThrottleAxis { SlewX, SlewY, Trim, RightLever, LeftLever };

inline constexpr AxisProfile kThrottleAxes[] = {
    {"slew X", 16}, {"slew Y", 18}, {"trim", 20}, {"right lever", 22}, {"left lever", 24},
};

inline constexpr DeviceProfile kThrottleProfile{
    .pszName = "throttle",
    .pszProgramName = "VyrnCalibration",
    .nProductId = kThrottleProductId,
    .vendorProductWord = kThrottleVendorProductWord,
    .dumpArea = {0, 63},
    .writeArea = {18, 45},
    .byteOrder = ByteOrder::BigEndian,
    .axes = kThrottleAxes,
    .pszDefaultsFileName = "vyrn_calibration.txt",
    .pszDumpFileName = "Vyrn_Throttle_FW.txt",
};
static_assert(kThrottleProfile.dumpArea.Contains(kThrottleProfile.writeArea));
static_assert(kThrottleProfile.AxesReportLength() == 26);
