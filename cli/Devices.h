// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The devices vyrncal knows, by the names its commands take: their profiles,
// and their descriptions with the record, its image and its text files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "VyrnCalibration/ThrottleDescription.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"
#include "cli/CommandLine.h"

inline constexpr const DeviceProfile* kDeviceProfiles[] = {&kThrottleProfile, &kJoystickProfile};

// The profile of the device named ("throttle"), or nullptr.
inline const DeviceProfile* FindProfile(std::string_view name) {
    for (const DeviceProfile* profile : kDeviceProfiles) {
        if (name == profile->pszName) {
            return profile;
        }
    }
    return nullptr;
}

// The profile of the device with this vendor/product word, or nullptr.
inline const DeviceProfile* FindProfile(std::uint32_t vendorProductWord) {
    for (const DeviceProfile* profile : kDeviceProfiles) {
        if (vendorProductWord == profile->vendorProductWord) {
            return profile;
        }
    }
    return nullptr;
}

// Runs action with the description of the device named, on a record of its
// own, or returns kExitUsage for another name.
template <typename Action>
int WithDevice(std::string_view name, Action action) {
    if (name == kThrottleProfile.pszName) {
        ThrottleDescription device;
        return action(device);
    }
    if (name == kJoystickProfile.pszName) {
        JoystickDescription device;
        return action(device);
    }
    return kExitUsage;
}

inline int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "vyrncal: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return kExitFailed;
}
