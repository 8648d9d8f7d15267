// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/HidDevice.h"

#include "platform/sync/Event.h"

// Supplies the defaults that devices and backends inherit unless they override them, plus two free
// functions over parsed data. The yielding read is a plain endless Read that never sets idle, so
// only the stop event can end it early. Capabilities come from parsing the report descriptor, and
// the controller list is the full device list filtered by usage.
HidIoResult HidDevice::ReadYielding(std::span<uint8_t> buffer, Event* stop,
                                    YieldingRead& /*yielding*/) {
    return Read(buffer, kWaitForever, stop);
}

bool HidDevice::GetCaps(HidCaps& caps) {
    std::vector<uint8_t> bytes;
    int osError = 0;
    HidDescriptor d;
    if (!GetReportDescriptor(bytes, osError) || !ParseReportDescriptor(bytes, d)) {
        return false;
    }
    // Reached only after both steps succeeded, so a failed call leaves the caller's caps
    // untouched.
    caps = HidCaps{};
    caps.UsagePage = d.usagePage;
    caps.Usage = d.usage;
    caps.InputReportByteLength = static_cast<uint16_t>(d.inputReportByteLength);
    caps.OutputReportByteLength = static_cast<uint16_t>(d.outputReportByteLength);
    caps.FeatureReportByteLength = static_cast<uint16_t>(d.featureReportByteLength);
    return true;
}

std::vector<HidDeviceInfo> HidBackend::EnumerateGameControllers() {
    std::vector<HidDeviceInfo> controllers;
    for (HidDeviceInfo& info : EnumerateDevices()) {
        if (IsGameControllerUsage(info.usagePage, info.usage)) {
            controllers.push_back(std::move(info));
        }
    }
    return controllers;
}

bool HidGetPreparsedData(HidDevice& device, std::unique_ptr<HidPreparsedData>& data) {
    // Dropped first, so a failure leaves null, which HidGetCaps answers with false.
    data.reset();
    auto parsed = std::make_unique<HidPreparsedData>();
    if (!device.GetCaps(parsed->caps)) {
        return false;
    }
    data = std::move(parsed);
    return true;
}

bool HidGetCaps(const HidPreparsedData* data, HidCaps& caps) {
    if (data == nullptr) {
        return false;
    }
    caps = data->caps;
    return true;
}
