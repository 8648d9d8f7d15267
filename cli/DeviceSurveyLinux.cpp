// The survey on Linux: the hidraw devices of sysfs, their names and serial
// numbers from their uevent, opened as the tools open them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cli/DeviceSurvey.h"
#include "platform/gamectrl/GameControllers.h"
#include "platform/hid/hidraw/HidrawBackend.h"

namespace fs = std::filesystem;

SystemFacts SystemFacts::OfThisProcess() {
    SystemFacts facts;
    facts.uid = getuid();
    facts.pid = getpid();
    // The tools open the node so; a node opened and closed at once leaves the
    // device as it was.
    facts.openError = [](const std::string& node) {
        const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        close(fd);
        return 0;
    };
    return facts;
}

std::vector<SurveyedDevice> SurveyDevices(const SystemPlaces& places, const SystemFacts& facts) {
    HidrawBackend backend(places.sysfsClassDir, places.deviceDir);
    std::vector<SurveyedDevice> devices;
    GameControllerEnumerator(backend).EnumAttached([&](const GameControllerInstance& controller) {
        uint32_t word = 0;
        const char* tool = GetControllerVidPid(controller, word) ? ToolOf(word) : nullptr;
        // A controller without a node is passed over by the tools too.
        if (tool == nullptr || controller.info.path.empty()) {
            return true;
        }
        SurveyedDevice device;
        device.tool = tool;
        device.node = controller.info.path;
        device.sysName = fs::path(device.node).filename().string();
        device.vendorId = controller.info.vendorId;
        device.productId = controller.info.productId;
        const std::string uevent = ReadText(
            (fs::path(places.sysfsClassDir) / device.sysName / "device" / "uevent").string());
        device.name = KeyValue(uevent, "HID_NAME");
        device.serial = KeyValue(uevent, "HID_UNIQ");
        device.openError = facts.openError(device.node);
        devices.push_back(std::move(device));
        return true;
    });
    return devices;
}
