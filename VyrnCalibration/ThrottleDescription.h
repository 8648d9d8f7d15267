// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle as the tools, vyrncal and the safety net know it.

#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "device/RecordDescription.h"

class ThrottleDescription final : public RecordDescription<ThrottleCalibrationData> {
public:
    // On the dialog's record, or (nullptr) on one of its own.
    explicit ThrottleDescription(ThrottleCalibrationData* record = nullptr)
        : RecordDescription(kThrottleProfile, record) {}

    std::vector<AreaField> WriteAreaFields() const override;

    int Load(const char* path, const CalibrationReadObserver* observer = nullptr) override;
    // Bytes 30 to 33 carry the record's Initial_Min_SX and Initial_Min_SY:
    // without a capture, what a dump decoded from there is what goes back.
    std::vector<std::uint8_t> EncodedImage() const override;
    std::vector<std::uint8_t> WriteAreaImage() const override;
    std::optional<std::uint32_t> SerialNumber(
        std::span<const std::uint8_t> dumpArea) const override;

    std::span<const CalibrationKey<ThrottleCalibrationData>> Keys() const override {
        return ThrottleKeys();
    }

protected:
    std::string FormatFile(const ThrottleCalibrationData& record) const override;
    int SaveFile(const std::string& path, const ThrottleCalibrationData& record) const override;
    void Decode(std::span<const std::uint8_t> dumpArea,
                ThrottleCalibrationData& record) const override;
    void LoadRecordText(std::string_view text, ThrottleCalibrationData& record,
                        const CalibrationReadObserver& observer) const override;
};
