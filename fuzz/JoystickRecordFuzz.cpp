// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick's record loader on any file, then its writer and its EEPROM
// image: what a load gives, saved and loaded again, is the same record, and
// the image decodes back to it.

#include <array>
#include <cstdint>
#include <cstdlib>

#include "FuzzFile.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile input;
    static FuzzFile saved;
    input.Set(data, size);
    JoystickCalibrationData record;
    if (LoadJoystickFile(input.Path().c_str(), record) != 1) {
        std::abort();
    }
    std::array<std::uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(record, image);
    JoystickCalibrationData decoded{};
    DecodeJoystickImage(image, decoded);
    if (!(decoded == record)) {
        std::abort();
    }

    if (SaveJoystickFile(saved.Path(), record) != 1) {
        std::abort();
    }
    JoystickCalibrationData reloaded;
    if (LoadJoystickFile(saved.Path().c_str(), reloaded) != 1 || !(reloaded == record)) {
        std::abort();
    }
    return 0;
}
