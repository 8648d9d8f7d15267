// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What list and doctor find out about the attached throttles and joysticks and
// the system around them: read from sysfs, the udev database, the udev rule
// folders, /proc and logind's session files. The tests point every place at a
// tree of their own and inject what depends on who runs them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/HidDevice.h"

struct SystemPlaces {
    std::string sysfsClassDir;  // /sys/class/hidraw
    std::string deviceDir;      // /dev
    std::string udevDataDir;    // /run/udev/data: one file per device, its tags in it
    std::string procDir;        // /proc
    std::string sessionsDir;    // /run/systemd/sessions: one file per login session
    // The folders udev reads rules from; for a file name found in several,
    // the first one counts.
    std::vector<std::string> ruleDirs;
    // Where an install may have put the rule out of udev's sight.
    std::vector<std::string> strayRuleDirs;

    // The places of the system below root ("" for this system's own).
    static SystemPlaces Under(const std::string& root);
};

struct SystemFacts {
    unsigned uid = 0;  // of the user who asks
    int pid = 0;       // our own process, which holds nothing
    // 0 when the user can open node for reading and writing now, else the errno.
    std::function<int(const std::string& node)> openError;

    // The facts of this process.
    static SystemFacts OfThisProcess();
};

inline constexpr char kUdevRuleFileName[] = "70-vyrn-calibration.rules";

struct SurveyedDevice {
    const char* tool = "";  // "throttle" or "joystick"
    std::string node;       // /dev/hidrawN
    std::string sysName;    // hidrawN
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string name;    // HID_NAME, as the device tells it
    std::string serial;  // HID_UNIQ; empty when the device has none
    int openError = 0;   // 0: this user can open it now
};

// The attached throttles and joysticks, as the tools' discovery sees them: the
// game controllers with their vendor/product word, in the order the tools
// look at them. (DeviceSurveyLinux.cpp, DeviceSurveyWindows.cpp)
std::vector<SurveyedDevice> SurveyDevices(const SystemPlaces& places, const SystemFacts& facts);

// The throttles and joysticks among backend's game controllers, each with its
// tool, node, IDs and open state; describe adds what the system tells beside
// (sysName, name, serial).
std::vector<SurveyedDevice> SurveyControllers(
    HidBackend& backend, const SystemFacts& facts,
    const std::function<void(SurveyedDevice&, const HidDeviceInfo&)>& describe);

// The whole file; empty when it cannot be read.
std::string ReadText(const std::string& path);

// The value of KEY=value in text of such lines (a uevent, a logind session
// file); empty when the key is not there.
std::string KeyValue(std::string_view text, std::string_view key);

// "permission", "busy", "gone", or the system's words for another errno.
std::string OpenProblem(int osError);
