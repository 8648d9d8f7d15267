#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "UhidDeviceModel.h"

// A small joystick-class device that proves the uhid path: a steady stream of
// numbered reports, and an echo of each output report.
//
// Every report is 64 bytes: the report ID, then 63 data bytes. A stream report
// (ID 3) holds its sequence number, little-endian, in bytes 1 to 4, and
// (sequence + offset) & 0xFF in every later byte, so that a reader sees a lost,
// doubled, cut or shifted report. The echo (ID 2) repeats the data bytes of
// the output report (ID 1), zero-padded or cut to 63.
class TestDevice : public UhidDeviceModel {
public:
    static constexpr uint16_t kVendorId = 0x5E1C;
    static constexpr uint16_t kProductId = 0x7B31;
    static constexpr uint8_t kOutputReportId = 1;
    static constexpr uint8_t kEchoReportId = 2;
    static constexpr uint8_t kStreamReportId = 3;
    static constexpr size_t kReportLength = 64;

    static std::span<const uint8_t> Descriptor();
    static std::vector<uint8_t> StreamReport(uint32_t sequence);
    static uint32_t StreamSequence(std::span<const uint8_t> report);

    UhidDeviceIdentity Identity() const override;
    std::span<const uint8_t> ReportDescriptor() const override { return Descriptor(); }
    std::chrono::microseconds InputReportPeriod() const override;
    std::vector<uint8_t> NextInputReport() override;
    std::vector<std::vector<uint8_t>> OnOutputReport(std::span<const uint8_t> report) override;

private:
    uint32_t m_nSequence = 0;
};
