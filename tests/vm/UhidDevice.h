// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/sim/SimDeviceModel.h"

// What the kernel told the device through /dev/uhid.
struct UhidEvent {
    enum class Kind { Start, Stop, Open, Close, OutputReport, Other };
    Kind Type = Kind::Other;
    std::vector<uint8_t> Report;  // OutputReport: the report, ID in byte 0
};

// One virtual HID device behind the kernel's /dev/uhid: the kernel's HID core
// treats it as plugged in between Create and Destroy, binds hid-generic to it
// and gives it a hidraw node. Operations return 1 on success and 0 on failure,
// with the reason in Error().
class UhidDevice {
public:
    UhidDevice() = default;
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    int Open();
    // For poll(): readable when the kernel has an event for the device.
    int Fd() const { return m_fd; }

    // Plugs the device in over USB with the model's name, IDs and report
    // descriptor. phys is the HID_PHYS that tells this device from others of
    // its kind.
    int Create(const SimDeviceModel& model, std::string_view phys);
    int Destroy();
    bool IsCreated() const { return m_bCreated; }

    int SendInputReport(std::span<const uint8_t> report);

    // Reads one event. Feature report requests are answered here with an
    // error, since the models carry everything in input and output reports.
    int ReadEvent(UhidEvent& event);

    const std::string& Error() const { return m_sError; }

private:
    int Write(std::span<const uint8_t> event, const char* what);
    int Fail(const std::string& what);

    int m_fd = -1;
    bool m_bCreated = false;
    std::string m_sError;
};
