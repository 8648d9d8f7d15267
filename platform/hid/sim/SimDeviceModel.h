// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/HidDevice.h"

// One input report a device sends in answer to an output report, after
// delayMs (0: at once).
struct SimReply {
    std::vector<uint8_t> report;
    uint32_t delayMs = 0;
};

// The firmware of a simulated HID device, free of any transport: the
// simulated backend drives it in-process, a bridge to the kernel's user-space
// HID driver drives the same model behind a real hidraw node. Every call may
// come from any thread, also several at once.
class SimDeviceModel {
public:
    virtual ~SimDeviceModel() = default;

    // Short name for listings and default paths ("throttle").
    virtual std::string Name() const = 0;
    // The serial number the device reports; empty: none.
    virtual std::string Serial() const { return {}; }

    virtual std::vector<uint8_t> ReportDescriptor() const = 0;
    virtual HidAttributes Attributes() const = 0;

    // Ordinary input reports per second; 0 sends them only when asked. The
    // driver looks at it again at least every few milliseconds.
    virtual uint32_t ReportRateHz() const = 0;

    // The next ordinary input report, report ID in byte 0.
    virtual std::vector<uint8_t> MakeInputReport() = 0;

    // Takes one output report (report ID in byte 0) and returns the input
    // reports the device sends in answer, in order.
    virtual std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) = 0;
};
