// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle's calibration record: every value of its calibration memory,
// plus the two idle button ratios that only the calibration arithmetic reads.
// Each field's name is its key in the text files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "VyrnCalibration/ThrottleProfile.h"
#include "calfile/CalibrationFile.h"
#include "calfile/CalibrationKeys.h"

// Where the unit's serial number lies in the EEPROM: four bytes, high byte
// first, which no calibration write touches.
inline constexpr std::uint32_t kThrottleSerialNumAddress = 3;
inline constexpr std::uint32_t kThrottleSerialNumBytes = 4;

// Suffixes: SX and SY the slew control's axes, T the trim wheel, LT and RT the
// left and right levers; in MultInit_ a trailing P is an axis's positive side,
// N its negative side.
struct ThrottleCalibrationData {
    std::uint32_t FW_Checksum = 0;  // 24 bits in the EEPROM
    std::uint32_t SerialNum = 0;
    std::uint8_t TestPrgStatus = 0;
    std::uint8_t TrimCenDZ = 0;
    std::uint8_t Standard_DZ_SX = 0;
    std::uint8_t Standard_DZ_SY = 0;
    std::uint8_t Standard_DZ_T = 0;
    std::uint8_t Standard_DZ_LT = 0;
    std::uint8_t Standard_DZ_RT = 0;
    std::uint16_t Idle_Btn_Start = 0;
    std::uint16_t Idle_Btn_Stop = 0;
    std::uint16_t Initial_Min_SX = 0;
    std::uint16_t Initial_Min_SY = 0;
    std::uint16_t Initial_Min_T = 0;
    std::uint16_t Initial_Min_LT = 0;
    std::uint16_t Initial_Min_RT = 0;
    std::uint16_t IdleSize_LT = 0;
    std::uint16_t IdleSize_RT = 0;
    std::uint8_t MultShifts_SX = 0;
    std::uint8_t MultShifts_SY = 0;
    std::uint8_t MultShifts_T = 0;
    std::uint8_t MultShifts_LT = 0;
    std::uint8_t MultShifts_RT = 0;
    std::uint8_t MultInit_SXP = 0;
    std::uint8_t MultInit_SXN = 0;
    std::uint8_t MultInit_SYP = 0;
    std::uint8_t MultInit_SYN = 0;
    std::uint8_t MultInit_TP = 0;
    std::uint8_t MultInit_TN = 0;
    std::uint8_t MultInit_LT = 0;
    std::uint8_t MultInit_RT = 0;
    std::uint16_t Center_Area = 0;
    std::uint8_t Center_Reduc = 0;
    std::uint8_t Center_Shift = 0;
    std::uint8_t Center_BM = 0;
    std::int32_t nIdle_Btn_Start_Ratio = 0;  // percent; not in the EEPROM
    std::int32_t nIdle_Btn_Stop_Ratio = 0;   // percent; not in the EEPROM

    friend bool operator==(const ThrottleCalibrationData&,
                           const ThrottleCalibrationData&) = default;
};

inline constexpr char kThrottleToolTitle[] = "Tarsel Calibration Tool  (Version 1.07)";
inline constexpr const char* kThrottleDefaultsFileName = kThrottleProfile.pszDefaultsFileName;

// The image covers the dump area from address 0; a calibration writes its end.
inline constexpr std::size_t kThrottleImageSize = kThrottleProfile.dumpArea.count;
inline constexpr std::size_t kThrottleFirstWrittenAddress = kThrottleProfile.writeArea.first;
static_assert(kThrottleProfile.dumpArea.first == 0 &&
              kThrottleProfile.writeArea.End() == kThrottleImageSize);
inline constexpr std::uint16_t kSlewCentreStart = 0x8000;
inline constexpr std::int32_t kIdleBtnStartRatioDefault = 33;
inline constexpr std::int32_t kIdleBtnStopRatioDefault = 66;

// All 37 keys, in the record's declaration order.
std::span<const CalibrationKey<ThrottleCalibrationData>> ThrottleKeys();

// Where a field that a calibration writes stands in the image.
struct ThrottleImagePlace {
    std::size_t offset;
    CalibrationField<ThrottleCalibrationData> field;
};

// Every written field, in offset order.
std::span<const ThrottleImagePlace> ThrottleWrittenPlaces();

void SetThrottleField(ThrottleCalibrationData& record, std::string_view key, std::uint32_t value);

// Fills the whole image: addresses 0 to 17 and the unused bytes 19, 25 and 49
// stay 0, and the slew centres stand at 30 to 33 in place of Initial_Min_SX/SY.
void EncodeThrottleImage(const ThrottleCalibrationData& record, std::uint16_t wSlewXCentre,
                         std::uint16_t wSlewYCentre,
                         std::span<std::uint8_t, kThrottleImageSize> image);

// Takes every EEPROM field from the image except TestPrgStatus; the ratios keep
// their values too.
void DecodeThrottleImage(std::span<const std::uint8_t, kThrottleImageSize> image,
                         ThrottleCalibrationData& record);

// The record's text file, as SaveThrottleFile writes it.
std::string FormatThrottleFile(const ThrottleCalibrationData& record);

// Writes the record as a text file that loads back to the same values.
// Returns 1 on success, 0 with errno set when the file could not be written.
int SaveThrottleFile(const std::string& path, const ThrottleCalibrationData& record);

// Sets the slew centres and the record to their start values, then every
// statement of the file at path. Returns 0 with errno set when the file cannot
// be opened or read; the start values stay then. observer, when set, sees
// every statement too.
int LoadThrottleFile(const char* path, ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                     std::uint16_t& wSlewYCentre,
                     const CalibrationReadObserver* observer = nullptr);

// The same for the bytes of a file already read.
void LoadThrottleText(std::string_view text, ThrottleCalibrationData& record,
                      std::uint16_t& wSlewXCentre, std::uint16_t& wSlewYCentre,
                      const CalibrationReadObserver* observer = nullptr);

// The start-up load of the defaults file from the working directory; tells the
// user through showMessage when it cannot be loaded.
void LoadThrottleDefaults(ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                          std::uint16_t& wSlewYCentre, const ShowMessageFunction& showMessage);
