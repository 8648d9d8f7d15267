#pragma once

#include <array>

#include "simdevice/FirmwareModel.h"

// The joystick (product 0x7B32): the stick's X and Y, each a raw 16-bit
// reading stored little-endian in the ordinary report from byte 8 on; low X
// is left, low Y up. A fresh unit (a new joystick plugged in) is a new object
// with its own EEPROM.
class JoystickModel : public FirmwareModel {
public:
    enum class Axis { X, Y };
    static constexpr uint16_t kAxesReportLength = 12;

    explicit JoystickModel(FirmwareOptions options = {})
        : FirmwareModel("joystick", kJoystickProductId, kAxes, options) {}

    void SetAxis(Axis axis, uint16_t reading) {
        SetAxisReading(static_cast<size_t>(axis), reading);
    }
    uint16_t GetAxis(Axis axis) const { return AxisReading(static_cast<size_t>(axis)); }

private:
    static constexpr std::array<AxisPlace, 2> kAxes{{
        {8, false},   // X
        {10, false},  // Y
    }};
};
