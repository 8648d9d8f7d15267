#include "VyrnCalibration/ThrottleDescription.h"

#include <array>

#include "devicelink/DeviceProtocol.h"

std::uint32_t ThrottleDescription::VendorProductWord() const {
    return kThrottleVendorProductWord;
}

std::vector<AreaField> ThrottleDescription::WriteAreaFields() const {
    std::vector<AreaField> fields;
    for (const ThrottleImagePlace& place : ThrottleWrittenPlaces()) {
        fields.push_back({KeyName(place.field), static_cast<std::uint8_t>(place.offset),
                          static_cast<std::uint8_t>(FieldByteCount(place.field))});
    }
    return WithUncoveredBytes(WriteArea(), std::move(fields));
}

int ThrottleDescription::Load(const char* path) {
    std::uint16_t wSlewXCentre = 0, wSlewYCentre = 0;
    return LoadThrottleFile(path, CalibrationRecord(), wSlewXCentre, wSlewYCentre);
}

std::string ThrottleDescription::FileText() const {
    return FormatThrottleFile(CalibrationRecord());
}

int ThrottleDescription::Save(const std::string& path) const {
    return SaveThrottleFile(path, CalibrationRecord());
}

namespace {

// The record with what a dump area holds decoded into it, as READ EEPROM saves it.
ThrottleCalibrationData Decoded(const ThrottleCalibrationData& record,
                                std::span<const std::uint8_t> dumpArea) {
    ThrottleCalibrationData decoded = record;
    if (dumpArea.size() == kThrottleImageSize) {
        DecodeThrottleImage(dumpArea.first<kThrottleImageSize>(), decoded);
    }
    return decoded;
}

}  // namespace

std::string ThrottleDescription::DumpText(std::span<const std::uint8_t> dumpArea) const {
    return FormatThrottleFile(Decoded(CalibrationRecord(), dumpArea));
}

int ThrottleDescription::SaveDump(const std::string& path,
                                  std::span<const std::uint8_t> dumpArea) const {
    return SaveThrottleFile(path, Decoded(CalibrationRecord(), dumpArea));
}

std::vector<std::uint8_t> ThrottleDescription::EncodedImage() const {
    std::array<std::uint8_t, kThrottleImageSize> image{};
    EncodeThrottleImage(CalibrationRecord(), kSlewCentreStart, kSlewCentreStart, image);
    return {image.begin(), image.end()};
}

std::vector<std::uint8_t> ThrottleDescription::WriteAreaImage() const {
    std::array<std::uint8_t, kThrottleImageSize> image{};
    const ThrottleCalibrationData& record = CalibrationRecord();
    EncodeThrottleImage(record, record.Initial_Min_SX, record.Initial_Min_SY, image);
    return {image.begin() + kThrottleFirstWrittenAddress, image.end()};
}

std::optional<std::uint32_t> ThrottleDescription::SerialNumber(
    std::span<const std::uint8_t> dumpArea) const {
    if (dumpArea.size() != kThrottleImageSize) {
        return std::nullopt;
    }
    ThrottleCalibrationData decoded{};
    DecodeThrottleImage(dumpArea.first<kThrottleImageSize>(), decoded);
    return decoded.SerialNum;
}
