// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicelink/OpenFailure.h"

#include <cerrno>
#include <cstring>

namespace {

// Installed to the system's udev rules folder; it lets the user at the
// computer open the two devices.
constexpr char kUdevRuleFileName[] = "70-vyrn-calibration.rules";

}  // namespace

// After a failed open the tool takes the device as found and does not look
// for it again, so every remedy ends with a new start of the tool.
std::string DescribeOpenFailure(int osError, const char* path) {
    const std::string device = path;
    switch (osError) {
        case 0:
            return {};
        case EACCES:
        case EPERM:
            // A new rule reaches a device when udev next handles it: at the
            // trigger, and at the latest when the device is plugged in again.
            // One command a line: the message box is narrow and wraps long lines.
            return "Permission denied on " + device + ": this user may not open the device.\n" +
                   kUdevRuleFileName +
                   ", the udev rule of the tools, lets the user at the computer open it. The "
                   "package installs it; after a build from source:\n"
                   "    sudo cmake --install build\n"
                   "Then:\n"
                   "    sudo udevadm control --reload-rules\n"
                   "    sudo udevadm trigger\n"
                   "and unplug the device, plug it in again and start this tool again.";
        case EBUSY:
            return device +
                   " is busy: another program holds the device.\n"
                   "Close that program, then start this tool again.";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return device +
                   " is gone: the device was unplugged or reset.\n"
                   "Plug it in again, then start this tool again.";
        default:
            return device + ": " + std::strerror(osError) + ".";
    }
}

std::string ShortOpenFailure(int osError) {
    switch (osError) {
        case 0:
            return {};
        case EACCES:
        case EPERM:
            return "permission denied";
        case EBUSY:
            return "another program holds it";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "it is gone";
        default: {
            std::string reason = std::strerror(osError);
            if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
                reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
            }
            return reason;
        }
    }
}
