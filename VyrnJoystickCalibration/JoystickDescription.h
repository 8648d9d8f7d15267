// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The joystick as the tools, vyrncal and the safety net know it.

#include "VyrnJoystickCalibration/JoystickCalibrationData.h"
#include "device/RecordDescription.h"

// Fits the joystick's profile and record type into the generic RecordDescription, which reaches
// the device-specific work through these overrides. The public methods load a file into the
// current record and encode that record, while the protected ones format, save, decode or parse a
// record given as an argument. A record passed to the constructor is used by pointer, so it has to
// outlive the description.
class JoystickDescription final : public RecordDescription<JoystickCalibrationData> {
public:
    // On the dialog's record, or (nullptr) on one of its own.
    explicit JoystickDescription(JoystickCalibrationData* record = nullptr)
        : RecordDescription(kJoystickProfile, record) {}

    std::vector<AreaField> WriteAreaFields() const override;

    int Load(const char* path, const CalibrationReadObserver* observer = nullptr) override;
    std::vector<std::uint8_t> EncodedImage() const override;
    std::vector<std::uint8_t> WriteAreaImage() const override;
    // None of the record's 14 fields is a serial number, so the bytes go unread and the answer is
    // the same for every image.
    std::optional<std::uint32_t> SerialNumber(std::span<const std::uint8_t>) const override {
        return std::nullopt;
    }

    std::span<const CalibrationKey<JoystickCalibrationData>> Keys() const override {
        return JoystickKeys();
    }

protected:
    std::string FormatFile(const JoystickCalibrationData& record) const override;
    int SaveFile(const std::string& path, const JoystickCalibrationData& record) const override;
    void Decode(std::span<const std::uint8_t> dumpArea,
                JoystickCalibrationData& record) const override;
    void LoadRecordText(std::string_view text, JoystickCalibrationData& record,
                        const CalibrationReadObserver& observer) const override;
};
