// SPDX-License-Identifier: GPL-3.0-or-later
// The report-descriptor parser on any bytes, as a device hands them over: it
// never reads past them, and what it accepts has lengths the device link can
// use (each within 16 bits, each direction's the longest of its reports).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/hid/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidDescriptor descriptor;
    if (!ParseReportDescriptor(std::span<const uint8_t>(data, size), descriptor)) {
        return 0;
    }
    uint32_t longest[3] = {0, 0, 0};
    for (const HidDescriptor::Report& report : descriptor.reports) {
        if (report.byteLength < 2 || report.byteLength > 0xFFFF ||
            (report.id != 0 && !descriptor.usesReportIds)) {
            std::abort();
        }
        uint32_t& direction = longest[static_cast<int>(report.direction)];
        direction = std::max(direction, report.byteLength);
    }
    if (longest[0] != descriptor.inputReportByteLength ||
        longest[1] != descriptor.outputReportByteLength ||
        longest[2] != descriptor.featureReportByteLength) {
        std::abort();
    }
    return 0;
}
