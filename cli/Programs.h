#pragma once

// The two devices as vyrncal's commands take them by name: each program's
// device description with a record of its own, and typed access to that
// record for the commands that print its fields.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "VyrnCalibration/ThrottleDescription.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the reason is on standard error
inline constexpr int kExitUsage = 2;   // bad arguments: the caller shows the usage

template <class Description>
struct Program {
    Description description;
    decltype(description.CalibrationRecord()) record = description.CalibrationRecord();

    auto Keys() const { return description.Keys(); }
    // The record as the program loads its defaults file.
    int Load(const char* path) { return description.Load(path); }
    int Save(const char* path) const { return description.Save(path); }
    std::vector<std::uint8_t> Image() const { return description.EncodedImage(); }
};

// Runs action with the program named, or returns kExitUsage for another name.
template <typename Action>
int WithProgram(std::string_view name, Action action) {
    if (name == "throttle") {
        Program<ThrottleDescription> program;
        return action(program);
    }
    if (name == "joystick") {
        Program<JoystickDescription> program;
        return action(program);
    }
    return kExitUsage;
}

inline int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "vyrncal: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return kExitFailed;
}
