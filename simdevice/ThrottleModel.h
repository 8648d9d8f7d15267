// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "VyrnCalibration/ThrottleProfile.h"
#include "simdevice/FirmwareModel.h"

// The throttle as its profile describes it, with its axes by name.
class ThrottleModel : public FirmwareModel {
public:
    using Axis = ThrottleAxis;
    static constexpr uint16_t kAxesReportLength = kThrottleProfile.AxesReportLength();

    explicit ThrottleModel(FirmwareOptions options = {})
        : FirmwareModel(kThrottleProfile, options) {}

    void SetAxis(Axis axis, uint16_t reading) {
        SetAxisReading(static_cast<size_t>(axis), reading);
    }
    uint16_t GetAxis(Axis axis) const { return AxisReading(static_cast<size_t>(axis)); }
};
