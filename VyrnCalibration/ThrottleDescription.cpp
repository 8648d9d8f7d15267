// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/ThrottleDescription.h"

#include <array>

#include "devicelink/DeviceProtocol.h"

// Fits the throttle's record functions to the interface that the base class shares between
// devices. Loading fills the description's own or borrowed record, while decoding and text loading
// fill one that the caller passes. The field list and the images all rest on the table of written
// places, so the reported layout matches the encoded bytes.
std::vector<AreaField> ThrottleDescription::WriteAreaFields() const {
    std::vector<AreaField> fields;
    for (const ThrottleImagePlace& place : ThrottleWrittenPlaces()) {
        fields.push_back({KeyName(place.field), static_cast<std::uint8_t>(place.offset),
                          static_cast<std::uint8_t>(FieldByteCount(place.field))});
    }
    return WithUncoveredBytes(WriteArea(), std::move(fields));
}

int ThrottleDescription::Load(const char* path, const CalibrationReadObserver* observer) {
    // The loader insists on slew centres; they are dropped here because only the record is kept.
    std::uint16_t wSlewXCentre = 0, wSlewYCentre = 0;
    return LoadThrottleFile(path, CalibrationRecord(), wSlewXCentre, wSlewYCentre, observer);
}

void ThrottleDescription::LoadRecordText(std::string_view text, ThrottleCalibrationData& record,
                                         const CalibrationReadObserver& observer) const {
    std::uint16_t wSlewXCentre = 0, wSlewYCentre = 0;
    LoadThrottleText(text, record, wSlewXCentre, wSlewYCentre, &observer);
}

std::string ThrottleDescription::FormatFile(const ThrottleCalibrationData& record) const {
    return FormatThrottleFile(record);
}

int ThrottleDescription::SaveFile(const std::string& path,
                                  const ThrottleCalibrationData& record) const {
    return SaveThrottleFile(path, record);
}

void ThrottleDescription::Decode(std::span<const std::uint8_t> dumpArea,
                                 ThrottleCalibrationData& record) const {
    // The caller has to pass at least 63 bytes, since first does not report a shorter span.
    DecodeThrottleImage(dumpArea.first<kThrottleImageSize>(), record);
}

std::vector<std::uint8_t> ThrottleDescription::EncodedImage() const {
    std::array<std::uint8_t, kThrottleImageSize> image{};
    EncodeThrottleImage(CalibrationRecord(), kSlewCentreStart, kSlewCentreStart, image);
    return {image.begin(), image.end()};
}

std::vector<std::uint8_t> ThrottleDescription::WriteAreaImage() const {
    std::array<std::uint8_t, kThrottleImageSize> image{};
    const ThrottleCalibrationData& record = CalibrationRecord();
    // Passing the record's own values makes the centre step of the encoder write the same bytes
    // again.
    EncodeThrottleImage(record, record.Initial_Min_SX, record.Initial_Min_SY, image);
    // Drops addresses 0 to 17 and leaves the 45 bytes from 18 to 62.
    return {image.begin() + kThrottleFirstWrittenAddress, image.end()};
}

std::optional<std::uint32_t> ThrottleDescription::SerialNumber(
    std::span<const std::uint8_t> dumpArea) const {
    // Tested before the fixed-size view below is taken, which needs the full length.
    if (dumpArea.size() != kThrottleImageSize) {
        return std::nullopt;
    }
    // A scratch record, so that asking for the number leaves the loaded calibration alone.
    ThrottleCalibrationData decoded{};
    DecodeThrottleImage(dumpArea.first<kThrottleImageSize>(), decoded);
    return decoded.SerialNum;
}
