#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What the kernel's HID core learns about a device when it is plugged in.
struct UhidDeviceIdentity {
    std::string Name;
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    uint16_t Version = 0;
};

// A device that the uhid bridge presents to the kernel as if it were plugged
// in over USB. Reports carry their report ID in byte 0, as hidraw shows them.
class UhidDeviceModel {
public:
    virtual ~UhidDeviceModel() = default;

    virtual UhidDeviceIdentity Identity() const = 0;
    virtual std::span<const uint8_t> ReportDescriptor() const = 0;

    // How often the device sends an input report of its own while the host
    // has it open, like a USB interrupt endpoint; zero for a device that only
    // answers.
    virtual std::chrono::microseconds InputReportPeriod() const = 0;
    virtual std::vector<uint8_t> NextInputReport() = 0;

    // An output report from the host; returns the input reports that the
    // device sends back, in order.
    virtual std::vector<std::vector<uint8_t>> OnOutputReport(std::span<const uint8_t> report) = 0;
};
