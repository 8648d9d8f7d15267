// The survey on Windows: the game controllers as DirectInput lists them, their
// names and serial numbers from the HID class driver, opened as the tools open
// them. Nothing of the places applies: Windows has no device nodes or udev.
#include <windows.h>

#include "cli/DeviceSurvey.h"
#include "platform/gamectrl/GameControllers.h"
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
    std::vector<SurveyedDevice> devices;
    GameControllerEnumerator(backend).EnumAttached([&](const GameControllerInstance& controller) {
        uint32_t word = 0;
        const char* tool = GetControllerVidPid(controller, word) ? ToolOf(word) : nullptr;
        // A controller without a HID path is passed over by the tools too.
        if (tool == nullptr || controller.info.path.empty()) {
            return true;
        }
        SurveyedDevice device;
        device.tool = tool;
        device.node = controller.info.path;
        device.sysName = device.node;
        device.vendorId = controller.info.vendorId;
        device.productId = controller.info.productId;
        device.name = controller.info.name;
        device.serial = controller.info.serial;
        device.openError = facts.openError(device.node);
        devices.push_back(std::move(device));
        return true;
    });
    return devices;
}
