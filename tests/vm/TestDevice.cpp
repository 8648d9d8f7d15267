#include "TestDevice.h"

#include <algorithm>
#include <array>

#include "ByteOrder.h"

namespace {

// Generic Desktop Joystick application collection with three vendor-defined
// reports of 63 bytes each: input 3 (the stream), input 2 (the echo), output 1.
constexpr auto kDescriptor = std::to_array<uint8_t>({
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x04,        // Usage (Joystick)
    0xA1, 0x01,        // Collection (Application)
    0x06, 0x00, 0xFF,  //   Usage Page (Vendor Defined 0xFF00)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x85, 0x03,        //   Report ID (3)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x85, 0x02,        //   Report ID (2)
    0x09, 0x02,        //   Usage (2)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x85, 0x01,        //   Report ID (1)
    0x09, 0x03,        //   Usage (3)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
});

constexpr size_t kSequenceOffset = 1;

}  // namespace

std::span<const uint8_t> TestDevice::Descriptor() {
    return kDescriptor;
}

std::vector<uint8_t> TestDevice::StreamReport(uint32_t sequence) {
    std::vector<uint8_t> report(kReportLength);
    report[0] = kStreamReportId;
    StoreLe32(report, kSequenceOffset, sequence);
    for (size_t i = kSequenceOffset + 4; i < kReportLength; ++i) {
        report[i] = static_cast<uint8_t>(sequence + i);
    }
    return report;
}

uint32_t TestDevice::StreamSequence(std::span<const uint8_t> report) {
    return report.size() >= kSequenceOffset + 4 ? LoadLe32(report, kSequenceOffset) : 0;
}

UhidDeviceIdentity TestDevice::Identity() const {
    return {"Vyrn uhid test device", kVendorId, kProductId, 0x0100};
}

std::chrono::microseconds TestDevice::InputReportPeriod() const {
    return std::chrono::microseconds(1000);
}

std::vector<uint8_t> TestDevice::NextInputReport() {
    return StreamReport(++m_nSequence);
}

std::vector<std::vector<uint8_t>> TestDevice::OnOutputReport(std::span<const uint8_t> report) {
    if (report.empty() || report[0] != kOutputReportId) {
        return {};
    }
    std::vector<uint8_t> echo(kReportLength);
    echo[0] = kEchoReportId;
    const size_t count = std::min(report.size(), kReportLength) - 1;
    std::copy_n(report.begin() + 1, count, echo.begin() + 1);
    return {echo};
}
