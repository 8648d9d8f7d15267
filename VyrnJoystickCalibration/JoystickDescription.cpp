// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/JoystickDescription.h"

#include <array>

#include "devicelink/DeviceProtocol.h"

// Turns the generic description's requests for files, images and field layout into calls to the
// joystick's free functions. Load and the two image methods work on the record CalibrationRecord()
// returns; the other conversions work on whichever record the caller passes.
std::vector<AreaField> JoystickDescription::WriteAreaFields() const {
    std::vector<AreaField> fields;
    for (const JoystickImagePlace& place : JoystickImagePlaces()) {
        // Table indexes count from the start of the image, so adding 110 gives the EEPROM address:
        // index 17 becomes 127, the last byte of the area.
        fields.push_back({KeyName(place.field),
                          static_cast<std::uint8_t>(kJoystickImageAddress + place.index),
                          static_cast<std::uint8_t>(FieldByteCount(place.field))});
    }
    return WithUncoveredBytes(WriteArea(), std::move(fields));
}

int JoystickDescription::Load(const char* path, const CalibrationReadObserver* observer) {
    return LoadJoystickFile(path, CalibrationRecord(), observer);
}

void JoystickDescription::LoadRecordText(std::string_view text, JoystickCalibrationData& record,
                                         const CalibrationReadObserver& observer) const {
    LoadJoystickText(text, record, &observer);
}

std::string JoystickDescription::FormatFile(const JoystickCalibrationData& record) const {
    return FormatJoystickFile(record);
}

int JoystickDescription::SaveFile(const std::string& path,
                                  const JoystickCalibrationData& record) const {
    return SaveJoystickFile(path, record);
}

void JoystickDescription::Decode(std::span<const std::uint8_t> dumpArea,
                                 JoystickCalibrationData& record) const {
    // The caller must pass at least 18 bytes: first<>() does not handle a shorter span.
    DecodeJoystickImage(dumpArea.first<kJoystickImageSize>(), record);
}

std::vector<std::uint8_t> JoystickDescription::EncodedImage() const {
    // Dump area and write area are the same 18 bytes, so one encoding serves both.
    return WriteAreaImage();
}

std::vector<std::uint8_t> JoystickDescription::WriteAreaImage() const {
    std::array<std::uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(CalibrationRecord(), image);
    return {image.begin(), image.end()};
}
