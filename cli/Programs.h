#pragma once

// What vyrncal's commands need of each program: its record, loaded the way
// the program loads its defaults file, its file writer, its EEPROM image, and
// the device whose calibration area it reads.

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "devicelink/DeviceProtocol.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the reason is on standard error
inline constexpr int kExitUsage = 2;   // bad arguments: the caller shows the usage

struct ThrottleProgram {
    static constexpr const char* kName = "throttle";
    static constexpr const char* kDefaultsFileName = ::kThrottleDefaultsFileName;
    static constexpr uint32_t kVendorProductWord = kThrottleVendorProductWord;
    // The dump reads the whole calibration area.
    static constexpr uint32_t kEepromAddress = 0;
    static constexpr uint32_t kEepromCount = kThrottleImageSize;

    ThrottleCalibrationData record{};
    std::uint16_t wSlewXCentre = 0;
    std::uint16_t wSlewYCentre = 0;

    static std::span<const CalibrationKey<ThrottleCalibrationData>> Keys() {
        return ThrottleKeys();
    }
    int Load(const char* path, const StatementHandler& observer = {}) {
        return LoadThrottleFile(path, record, wSlewXCentre, wSlewYCentre, observer);
    }
    int Save(const char* path) const { return SaveThrottleFile(path, record); }
    std::vector<std::uint8_t> Image() const {
        std::array<std::uint8_t, kThrottleImageSize> image{};
        EncodeThrottleImage(record, wSlewXCentre, wSlewYCentre, image);
        return {image.begin(), image.end()};
    }
    void Decode(std::span<const std::uint8_t, kThrottleImageSize> image) {
        DecodeThrottleImage(image, record);
    }
};

struct JoystickProgram {
    static constexpr const char* kName = "joystick";
    static constexpr const char* kDefaultsFileName = ::kJoystickDefaultsFileName;
    static constexpr uint32_t kVendorProductWord = kJoystickVendorProductWord;
    static constexpr uint32_t kEepromAddress = kJoystickImageAddress;
    static constexpr uint32_t kEepromCount = kJoystickImageSize;

    JoystickCalibrationData record{};

    static std::span<const CalibrationKey<JoystickCalibrationData>> Keys() {
        return JoystickKeys();
    }
    int Load(const char* path, const StatementHandler& observer = {}) {
        return LoadJoystickFile(path, record, observer);
    }
    int Save(const char* path) const { return SaveJoystickFile(path, record); }
    std::vector<std::uint8_t> Image() const {
        std::array<std::uint8_t, kJoystickImageSize> image{};
        EncodeJoystickImage(record, image);
        return {image.begin(), image.end()};
    }
    void Decode(std::span<const std::uint8_t, kJoystickImageSize> image) {
        DecodeJoystickImage(image, record);
    }
};

// Runs action with the program named, or returns kExitUsage for another name.
template <typename Action>
int WithProgram(std::string_view name, Action action) {
    if (name == ThrottleProgram::kName) {
        ThrottleProgram program;
        return action(program);
    }
    if (name == JoystickProgram::kName) {
        JoystickProgram program;
        return action(program);
    }
    return kExitUsage;
}

inline int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "vyrncal: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return kExitFailed;
}
