// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/hid/HidDevice.h"

// The attached game controllers as DirectInput 8 lists them (EnumDevices of
// the game-controller class), each with the IDs of its DIPROP_VIDPID, the HID
// interface path of its DIPROP_GUIDANDPATH and its usage page and usage. A
// controller whose IDs cannot be read has idsKnown false; one without a HID
// path (not a HID device) an empty path.
std::vector<HidDeviceInfo> EnumerateDirectInputControllers();
