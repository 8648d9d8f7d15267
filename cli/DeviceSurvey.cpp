// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceSurvey.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "cli/Devices.h"
#include "platform/gamectrl/GameControllers.h"

namespace {

namespace fs = std::filesystem;

// Collects facts about the system and the attached controllers and leaves the judging to its
// callers. SystemPlaces::Under builds the paths from one root; SurveyControllers walks the
// backend's game controllers, keeps those whose vendor/product word has a profile, and lets a
// platform's callback fill in the names and serial numbers. ReadText and KeyValue turn a missing
// file or key into empty text, so a caller cannot tell "missing" from "empty".
const char* ToolOf(uint32_t word) {
    const DeviceProfile* profile = FindProfile(word);
    return profile != nullptr ? profile->pszName : nullptr;
}

}  // namespace

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string KeyValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // Both clips serve a last line without a newline: find gives npos, end becomes the text's
        // size, and end + 1 is cut back so that remove_prefix stays in range and the loop ends.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The '=' right after the key keeps UID from matching a line UIDX=5; the size test comes
        // first so that the index is within the line.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return {};
}

SystemPlaces SystemPlaces::Under(const std::string& root) {
    SystemPlaces places;
    places.sysfsClassDir = root + "/sys/class/hidraw";
    places.deviceDir = root + "/dev";
    places.udevDataDir = root + "/run/udev/data";
    places.procDir = root + "/proc";
    places.sessionsDir = root + "/run/systemd/sessions";
    // udev's own order: the administrator's folder, the runtime one, then the
    // system's; /lib where /usr is not merged into /.
    for (const char* dir : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        places.ruleDirs.push_back(root + dir);
    }
    places.strayRuleDirs.push_back(root + "/usr/local/etc/udev/rules.d");
    std::error_code ec;
    // With the error code, a missing /opt gives an empty loop and not an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(root + "/opt", ec)) {
        places.strayRuleDirs.push_back((entry.path() / "lib/udev/rules.d").string());
    }
    // Only for the real system: under a test's root these would mix the running machine's folders
    // into the tree.
    if (root.empty()) {
        // An install below another prefix puts the rule beside our own bin/.
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            // /x/bin/vyrncal gives /x/lib/udev/rules.d: the first parent_path drops the file, the
            // second drops bin.
            places.strayRuleDirs.push_back(
                (self.parent_path().parent_path() / "lib/udev/rules.d").string());
        }
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
            places.strayRuleDirs.push_back(std::string(home) + "/.local/lib/udev/rules.d");
        }
    }
    return places;
}

std::vector<SurveyedDevice> SurveyControllers(
    HidBackend& backend, const SystemFacts& facts,
    const std::function<void(SurveyedDevice&, const HidDeviceInfo&)>& describe) {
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
        device.vendorId = controller.info.vendorId;
        device.productId = controller.info.productId;
        // Called after node is set, since the Linux callback derives sysName from it.
        describe(device, controller.info);
        device.openError = facts.openError(device.node);
        devices.push_back(std::move(device));
        return true;
    });
    return devices;
}

std::string OpenProblem(int osError) {
    switch (osError) {
        case EACCES:
        case EPERM:
            return "permission";
        case EBUSY:
            return "busy";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "gone";
        default:
            return std::strerror(osError);
    }
}
