// SPDX-License-Identifier: GPL-3.0-or-later
// The survey on Linux: the hidraw devices of sysfs, their names and serial
// numbers from their uevent, opened as the tools open them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cli/DeviceSurvey.h"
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
    return SurveyControllers(backend, facts, [&](SurveyedDevice& device, const HidDeviceInfo&) {
        device.sysName = fs::path(device.node).filename().string();
        const std::string uevent = ReadText(
            (fs::path(places.sysfsClassDir) / device.sysName / "device" / "uevent").string());
        device.name = KeyValue(uevent, "HID_NAME");
        device.serial = KeyValue(uevent, "HID_UNIQ");
    });
}
