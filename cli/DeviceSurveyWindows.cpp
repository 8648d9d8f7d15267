// SPDX-License-Identifier: GPL-3.0-or-later
// The survey on Windows: the game controllers as DirectInput lists them, their
// names and serial numbers from the HID class driver, opened as the tools open
// them. Nothing of the places applies: Windows has no device nodes or udev.
#include <windows.h>

#include "cli/DeviceSurvey.h"
#include "platform/hid/SystemHidBackend.h"

SystemFacts SystemFacts::OfThisProcess() {
    SystemFacts facts;
    facts.pid = static_cast<int>(GetCurrentProcessId());
    // The tools open the device so; a device opened and closed at once is left
    // as it was. Another program that holds it without sharing makes this a
    // sharing violation: EBUSY.
    facts.openError = [](const std::string& node) {
        SystemHidBackend backend;
        int osError = 0;
        return backend.Open(node, osError) ? 0 : osError;
    };
    return facts;
}

std::vector<SurveyedDevice> SurveyDevices(const SystemPlaces& /*places*/,
                                          const SystemFacts& facts) {
    SystemHidBackend backend;
    return SurveyControllers(backend, facts, [](SurveyedDevice& device, const HidDeviceInfo& info) {
        device.sysName = device.node;
        device.name = info.name;
        device.serial = info.serial;
    });
}
