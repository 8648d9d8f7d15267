// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "VyrnJoystickCalibration/JoystickProfile.h"
#include "simdevice/FirmwareModel.h"

// The joystick as its profile describes it, with its axes by name. A fresh
// unit (a new joystick plugged in) is a new object with its own EEPROM.
class JoystickModel : public FirmwareModel {
public:
    using Axis = JoystickAxis;
    static constexpr uint16_t kAxesReportLength = kJoystickProfile.AxesReportLength();

    explicit JoystickModel(FirmwareOptions options = {})
        : FirmwareModel(kJoystickProfile, options) {}

    void SetAxis(Axis axis, uint16_t reading) {
        SetAxisReading(static_cast<size_t>(axis), reading);
    }
    uint16_t GetAxis(Axis axis) const { return AxisReading(static_cast<size_t>(axis)); }
};
