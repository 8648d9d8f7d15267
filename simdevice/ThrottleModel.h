#pragma once

#include <array>

#include "simdevice/FirmwareModel.h"

// The throttle (product 0x7B31): five axes, each a raw 16-bit reading stored
// big-endian in the ordinary report from byte 16 on.
class ThrottleModel : public FirmwareModel {
public:
    enum class Axis { SlewX, SlewY, Trim, RightLever, LeftLever };
    // An ordinary report this long holds every axis.
    static constexpr uint16_t kAxesReportLength = 26;

    explicit ThrottleModel(FirmwareOptions options = {})
        : FirmwareModel("throttle", kThrottleProductId, kAxes, options) {}

    void SetAxis(Axis axis, uint16_t reading) {
        SetAxisReading(static_cast<size_t>(axis), reading);
    }
    uint16_t GetAxis(Axis axis) const { return AxisReading(static_cast<size_t>(axis)); }

private:
    static constexpr std::array<AxisPlace, 5> kAxes{{
        {16, true},  // slew X
        {18, true},  // slew Y
        {20, true},  // trim
        {22, true},  // right lever
        {24, true},  // left lever
    }};
};
