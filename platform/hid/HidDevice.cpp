// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/HidDevice.h"

bool HidGetPreparsedData(HidDevice& device, std::unique_ptr<HidPreparsedData>& data) {
    data.reset();
    std::vector<uint8_t> bytes;
    int osError = 0;
    if (!device.GetReportDescriptor(bytes, osError)) {
        return false;
    }
    auto parsed = std::make_unique<HidPreparsedData>();
    if (!ParseReportDescriptor(bytes, parsed->descriptor)) {
        return false;
    }
    data = std::move(parsed);
    return true;
}

bool HidGetCaps(const HidPreparsedData* data, HidCaps& caps) {
    if (data == nullptr) {
        return false;
    }
    const HidDescriptor& d = data->descriptor;
    caps = HidCaps{};
    caps.UsagePage = d.usagePage;
    caps.Usage = d.usage;
    caps.InputReportByteLength = static_cast<uint16_t>(d.inputReportByteLength);
    caps.OutputReportByteLength = static_cast<uint16_t>(d.outputReportByteLength);
    caps.FeatureReportByteLength = static_cast<uint16_t>(d.featureReportByteLength);
    return true;
}
