#pragma once

// The throttle's calibration record: every value of its calibration memory,
// plus the two idle button ratios that only the calibration arithmetic reads.
// Each field's name is its key in the text files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "calfile/CalibrationFile.h"
#include "calfile/CalibrationKeys.h"

// Suffixes: SX and SY the slew control's axes, T the trim wheel, LT and RT the
// left and right levers; in MultInit_ a trailing P is an axis's positive side,
// N its negative side.
struct ThrottleCalibrationData {
    std::uint32_t FW_Checksum;  // 24 bits in the EEPROM
    std::uint32_t SerialNum;
    std::uint8_t TestPrgStatus;
    std::uint8_t TrimCenDZ;
    std::uint8_t Standard_DZ_SX;
    std::uint8_t Standard_DZ_SY;
    std::uint8_t Standard_DZ_T;
    std::uint8_t Standard_DZ_LT;
    std::uint8_t Standard_DZ_RT;
    std::uint16_t Idle_Btn_Start;
    std::uint16_t Idle_Btn_Stop;
    std::uint16_t Initial_Min_SX;
    std::uint16_t Initial_Min_SY;
    std::uint16_t Initial_Min_T;
    std::uint16_t Initial_Min_LT;
    std::uint16_t Initial_Min_RT;
    std::uint16_t IdleSize_LT;
    std::uint16_t IdleSize_RT;
    std::uint8_t MultShifts_SX;
    std::uint8_t MultShifts_SY;
    std::uint8_t MultShifts_T;
    std::uint8_t MultShifts_LT;
    std::uint8_t MultShifts_RT;
    std::uint8_t MultInit_SXP;
    std::uint8_t MultInit_SXN;
    std::uint8_t MultInit_SYP;
    std::uint8_t MultInit_SYN;
    std::uint8_t MultInit_TP;
    std::uint8_t MultInit_TN;
    std::uint8_t MultInit_LT;
    std::uint8_t MultInit_RT;
    std::uint16_t Center_Area;
    std::uint8_t Center_Reduc;
    std::uint8_t Center_Shift;
    std::uint8_t Center_BM;
    std::int32_t nIdle_Btn_Start_Ratio;  // percent; not in the EEPROM
    std::int32_t nIdle_Btn_Stop_Ratio;   // percent; not in the EEPROM

    friend bool operator==(const ThrottleCalibrationData&,
                           const ThrottleCalibrationData&) = default;
};

inline constexpr char kThrottleToolTitle[] = "Tarsel Calibration Tool  (Version 1.07)";
inline constexpr char kThrottleDefaultsFileName[] = "vyrn_calibration.txt";

// The image covers EEPROM addresses 0 to 62; a calibration writes 18 to 62.
inline constexpr std::size_t kThrottleImageSize = 63;
inline constexpr std::size_t kThrottleFirstWrittenAddress = 18;
inline constexpr std::uint16_t kSlewCentreStart = 0x8000;
inline constexpr std::int32_t kIdleBtnStartRatioDefault = 33;
inline constexpr std::int32_t kIdleBtnStopRatioDefault = 66;

// All 37 keys, in the record's declaration order.
std::span<const CalibrationKey<ThrottleCalibrationData>> ThrottleKeys();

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

// Writes the record as a text file that loads back to the same values.
// Returns 1 on success, 0 with errno set when the file could not be written.
int SaveThrottleFile(const std::string& path, const ThrottleCalibrationData& record);

// Sets the slew centres and the record to their start values, then every
// statement of the file at path. Returns 0 with errno set when the file cannot
// be opened or read; the start values stay then.
int LoadThrottleFile(const char* path, ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                     std::uint16_t& wSlewYCentre);

// The start-up load of the defaults file from the working directory; tells the
// user through showMessage when it cannot be loaded.
void LoadThrottleDefaults(ThrottleCalibrationData& record, std::uint16_t& wSlewXCentre,
                          std::uint16_t& wSlewYCentre, const ShowMessageFunction& showMessage);
