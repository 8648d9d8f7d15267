// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick's calibration record: the 18 bytes of its calibration memory.
// Each field's name is its key in the text files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "VyrnJoystickCalibration/JoystickProfile.h"
#include "calfile/CalibrationFile.h"
#include "calfile/CalibrationKeys.h"

// X runs from left (low) to right (high), Y from up (low) to down (high); in
// MultInit_ a trailing N is the low side of an axis, P the high side.
struct JoystickCalibrationData {
    std::uint16_t Initial_Pos_X = 0;  // half the centre reading
    std::uint16_t Initial_Pos_Y = 0;
    std::uint16_t Edge_Size = 0;
    std::uint8_t Edge_Reduc = 0;
    std::uint8_t Edge_Shift = 0;
    std::uint8_t Edge_BM = 0;
    std::uint8_t MultInit_XN = 0;
    std::uint8_t MultInit_XP = 0;
    std::uint8_t MultInit_YN = 0;
    std::uint8_t MultInit_YP = 0;
    std::uint16_t Center_Area = 0;
    std::uint8_t Center_Reduc = 0;
    std::uint8_t Center_Shift = 0;
    std::uint8_t Center_BM = 0;

    friend bool operator==(const JoystickCalibrationData&,
                           const JoystickCalibrationData&) = default;
};

inline constexpr char kJoystickToolTitle[] = "Tarsel Joystick Calibration (Version 1.10)";
inline constexpr const char* kJoystickDefaultsFileName = kJoystickProfile.pszDefaultsFileName;

// The image is the write area, which is also what READ EEPROM reads.
inline constexpr std::size_t kJoystickImageSize = kJoystickProfile.writeArea.count;
inline constexpr std::uint8_t kJoystickImageAddress = kJoystickProfile.writeArea.first;
static_assert(kJoystickProfile.dumpArea == kJoystickProfile.writeArea);

// All 14 keys, in the record's declaration order.
std::span<const CalibrationKey<JoystickCalibrationData>> JoystickKeys();

// Image index of a field (EEPROM address - 110).
struct JoystickImagePlace {
    std::size_t index;
    CalibrationField<JoystickCalibrationData> field;
};

// Every field, in index order.
std::span<const JoystickImagePlace> JoystickImagePlaces();

void ResetJoystickData(JoystickCalibrationData& record);

void SetJoystickField(JoystickCalibrationData& record, std::string_view key, std::uint32_t value);

void EncodeJoystickImage(const JoystickCalibrationData& record,
                         std::span<std::uint8_t, kJoystickImageSize> image);

void DecodeJoystickImage(std::span<const std::uint8_t, kJoystickImageSize> image,
                         JoystickCalibrationData& record);

// The record's text file, as SaveJoystickFile writes it.
std::string FormatJoystickFile(const JoystickCalibrationData& record);

// Writes the record as a text file that loads back to the same values.
// Returns 1 on success, 0 with errno set when the file could not be written.
int SaveJoystickFile(const std::string& path, const JoystickCalibrationData& record);

// Resets the record, then applies every statement of the file at path. Returns
// 0 with errno set when the file cannot be opened or read; the record stays
// zero then.
int LoadJoystickFile(const char* path, JoystickCalibrationData& record,
                     const CalibrationReadObserver* observer = nullptr);

// The start-up load of the defaults file from the working directory; tells the
// user through showMessage when it cannot be loaded.
// The same for the bytes of a file already read.
void LoadJoystickText(std::string_view text, JoystickCalibrationData& record,
                      const CalibrationReadObserver* observer = nullptr);

void LoadJoystickDefaults(JoystickCalibrationData& record, const ShowMessageFunction& showMessage);
