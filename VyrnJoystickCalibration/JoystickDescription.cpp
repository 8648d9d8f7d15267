#include "VyrnJoystickCalibration/JoystickDescription.h"

#include <array>

#include "devicelink/DeviceProtocol.h"

std::uint32_t JoystickDescription::VendorProductWord() const {
    return kJoystickVendorProductWord;
}

std::vector<AreaField> JoystickDescription::WriteAreaFields() const {
    std::vector<AreaField> fields;
    for (const JoystickImagePlace& place : JoystickImagePlaces()) {
        fields.push_back({KeyName(place.field),
                          static_cast<std::uint8_t>(kJoystickImageAddress + place.index),
                          static_cast<std::uint8_t>(FieldByteCount(place.field))});
    }
    return WithUncoveredBytes(WriteArea(), std::move(fields));
}

int JoystickDescription::Load(const char* path) {
    return LoadJoystickFile(path, CalibrationRecord());
}

std::string JoystickDescription::FileText() const {
    return FormatJoystickFile(CalibrationRecord());
}

int JoystickDescription::Save(const std::string& path) const {
    return SaveJoystickFile(path, CalibrationRecord());
}

namespace {

// The record with what a dump area holds decoded into it, as READ EEPROM saves it.
JoystickCalibrationData Decoded(const JoystickCalibrationData& record,
                                std::span<const std::uint8_t> dumpArea) {
    JoystickCalibrationData decoded = record;
    if (dumpArea.size() == kJoystickImageSize) {
        DecodeJoystickImage(dumpArea.first<kJoystickImageSize>(), decoded);
    }
    return decoded;
}

}  // namespace

std::string JoystickDescription::DumpText(std::span<const std::uint8_t> dumpArea) const {
    return FormatJoystickFile(Decoded(CalibrationRecord(), dumpArea));
}

int JoystickDescription::SaveDump(const std::string& path,
                                  std::span<const std::uint8_t> dumpArea) const {
    return SaveJoystickFile(path, Decoded(CalibrationRecord(), dumpArea));
}

std::vector<std::uint8_t> JoystickDescription::EncodedImage() const {
    return WriteAreaImage();
}

std::vector<std::uint8_t> JoystickDescription::WriteAreaImage() const {
    std::array<std::uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(CalibrationRecord(), image);
    return {image.begin(), image.end()};
}
