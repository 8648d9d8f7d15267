// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DoctorReport.h"

#include <algorithm>

#include "cli/CommandLine.h"

// Writes the report lines on attached devices that read the same on each system. One function
// names a device; the other looks back through the survey list for an earlier one of its kind, so
// callers pass the whole list and an index.
void ReportDeviceFound(const SurveyedDevice& device, DoctorReport& report) {
    char ids[10];
    std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned{device.vendorId},
                  unsigned{device.productId});
    report.Ok(std::string(device.tool) + ": " + device.node + " (" + ids + " \"" +
              PrintableText(device.name) + "\"" +
              (device.serial.empty() ? "" : ", serial " + PrintableText(device.serial)) + ")");
}

void ReportSecondOfItsKind(const std::vector<SurveyedDevice>& devices, std::size_t i,
                           DoctorReport& report) {
    const SurveyedDevice& device = devices[i];
    // The search ends before i, so a device never matches itself and index 0 reports nothing. A
    // third of a kind is also told against the first.
    const auto first = std::find_if(devices.begin(), devices.begin() + static_cast<long>(i),
                                    [&](const SurveyedDevice& d) { return d.tool == device.tool; });
    if (first != devices.begin() + static_cast<long>(i)) {
        report.Problem(std::string("a second ") + device.tool + " is attached: " + device.node +
                           "; the tools take the first, " + first->node,
                       {"Unplug the one you do not mean to calibrate."});
    }
}
