// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/hid/HidDevice.h"

// The path property of a game controller holds this many UTF-16 units.
inline constexpr size_t kControllerPathUnits = 260;
using ControllerPath = std::array<char16_t, kControllerPathUnits>;

// One attached game controller, as listed by an enumeration.
struct GameControllerInstance {
    HidDeviceInfo info;
};

// Lists the attached game controllers of a HID backend: devices whose
// top-level collection is a joystick, game pad or multi-axis controller.
class GameControllerEnumerator {
public:
    explicit GameControllerEnumerator(HidBackend& backend) : m_backend(backend) {}

    // Calls visit once per attached game controller, in the backend's stable
    // order, until visit returns false.
    void EnumAttached(const std::function<bool(const GameControllerInstance&)>& visit);

private:
    HidBackend& m_backend;
};

// The vendor/product word of a controller: (product ID << 16) | vendor ID.
// False when the system could not tell the IDs.
bool GetControllerVidPid(const GameControllerInstance& controller, uint32_t& word);

// The path of the controller's HID interface as UTF-16 units, zero after the
// path; a path of 260 units or more fills all of them. False when the system
// could not tell the path.
bool GetControllerPath(const GameControllerInstance& controller, ControllerPath& path);
