// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The HID backend of the system the program runs on: hidraw on Linux, the HID
// class driver's device interfaces on Windows.

#ifdef _WIN32
#include "platform/hid/windows/WindowsHidBackend.h"
using SystemHidBackend = WindowsHidBackend;
#else
#include "platform/hid/hidraw/HidrawBackend.h"
using SystemHidBackend = HidrawBackend;
#endif
