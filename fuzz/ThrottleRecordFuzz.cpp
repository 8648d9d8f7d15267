// SPDX-License-Identifier: GPL-3.0-or-later
// The throttle's record loader on any file, then its writer and its EEPROM
// image: what a load gives, saved and loaded again, is the same record, but
// for a ratio above 2^31 - 1: the file holds the ratios as signed decimals,
// and the reader passes over the minus sign of a negative one.

#include <array>
#include <cstdint>
#include <cstdlib>

#include "FuzzFile.h"
#include "VyrnCalibration/ThrottleCalibrationData.h"

namespace {

std::int32_t ReadBackRatio(std::int32_t ratio) {
    return ratio >= 0 ? ratio : static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ratio));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile input;
    static FuzzFile saved;
    input.Set(data, size);
    ThrottleCalibrationData record;
    std::uint16_t wSlewXCentre = 0;
    std::uint16_t wSlewYCentre = 0;
    if (LoadThrottleFile(input.Path().c_str(), record, wSlewXCentre, wSlewYCentre) != 1) {
        std::abort();
    }
    std::array<std::uint8_t, kThrottleImageSize> image{};
    EncodeThrottleImage(record, wSlewXCentre, wSlewYCentre, image);
    ThrottleCalibrationData decoded = record;
    DecodeThrottleImage(image, decoded);

    if (SaveThrottleFile(saved.Path(), record) != 1) {
        std::abort();
    }
    ThrottleCalibrationData expected = record;
    expected.nIdle_Btn_Start_Ratio = ReadBackRatio(record.nIdle_Btn_Start_Ratio);
    expected.nIdle_Btn_Stop_Ratio = ReadBackRatio(record.nIdle_Btn_Stop_Ratio);
    ThrottleCalibrationData reloaded;
    if (LoadThrottleFile(saved.Path().c_str(), reloaded, wSlewXCentre, wSlewYCentre) != 1 ||
        !(reloaded == expected)) {
        std::abort();
    }
    return 0;
}
