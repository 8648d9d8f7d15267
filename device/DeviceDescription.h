// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tools, vyrncal and the safety net around a calibration write know
// about one device: its profile (identity, EEPROM areas, byte order, axes,
// file names), and its record with the record's image and text files. Each
// program folder implements it for its device on that device's profile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calfile/CalibrationFile.h"
#include "device/DeviceProfile.h"

// One value of the calibration write area: where it lies and what it is called.
// Bytes no field covers are listed as fields of one byte named "byte N".
struct AreaField {
    std::string name;
    std::uint8_t address = 0;
    std::uint8_t size = 1;  // bytes
};

// A field of a record as its text file names it, with its value.
struct RecordField {
    std::string name;
    std::int64_t value = 0;
    std::size_t size = 1;  // bytes, for the width of its hex form
};

class DeviceDescription {
public:
    explicit DeviceDescription(const DeviceProfile& profile) : m_profile(profile) {}
    virtual ~DeviceDescription() = default;

    const DeviceProfile& Profile() const { return m_profile; }
    const char* Name() const { return m_profile.pszName; }
    const char* ProgramName() const { return m_profile.pszProgramName; }
    std::uint32_t VendorProductWord() const { return m_profile.vendorProductWord; }
    EepromArea DumpArea() const { return m_profile.dumpArea; }
    EepromArea WriteArea() const { return m_profile.writeArea; }
    const char* DefaultsFileName() const { return m_profile.pszDefaultsFileName; }
    const char* DumpFileName() const { return m_profile.pszDumpFileName; }
    ByteOrder Order() const { return m_profile.byteOrder; }

    // The write area's fields in address order, every byte of it in one of them.
    virtual std::vector<AreaField> WriteAreaFields() const = 0;

    // The record this description works on. Load starts from the record's
    // start values, as the program's start-up does; 0 with errno set when the
    // file cannot be read. The observer, if any, is told of every statement.
    virtual int Load(const char* path, const CalibrationReadObserver* observer = nullptr) = 0;
    // The same from the bytes of a file already read; how many of its
    // statements set a field of the record.
    virtual std::size_t LoadText(std::string_view text) = 0;
    // Saves the record's text file; 1, or 0 with errno set.
    virtual int Save(const std::string& path) const = 0;
    // The text file READ EEPROM saves from these dump-area bytes: the record
    // with what the bytes hold decoded into it. The record itself is unchanged.
    virtual std::string DumpText(std::span<const std::uint8_t> dumpArea) const = 0;
    // Saves that file as the program's file writer saves; 1, or 0 with errno set.
    virtual int SaveDump(const std::string& path, std::span<const std::uint8_t> dumpArea) const = 0;
    // The dump-area image the program encodes from the record as loaded
    // (the throttle's slew centres at their start values, 0x8000).
    virtual std::vector<std::uint8_t> EncodedImage() const = 0;
    // The bytes a restore from this record puts into the write area.
    virtual std::vector<std::uint8_t> WriteAreaImage() const = 0;
    // The device's serial number, where its dump area holds one.
    virtual std::optional<std::uint32_t> SerialNumber(
        std::span<const std::uint8_t> dumpArea) const = 0;
    virtual std::vector<RecordField> Fields() const = 0;

private:
    const DeviceProfile& m_profile;
};

// The value of a write-area field in the device's byte order.
std::uint32_t AreaFieldValue(const DeviceDescription& description, const AreaField& field,
                             std::span<const std::uint8_t> writeArea);

// "0x" and the value in upper-case hex, two digits per byte of size.
std::string HexValue(std::int64_t value, std::size_t size);

struct FieldChange {
    std::string name;
    std::string before;  // the values in hex
    std::string after;
};

// The write-area fields whose bytes differ between two write-area images.
std::vector<FieldChange> ChangedAreaFields(const DeviceDescription& description,
                                           std::span<const std::uint8_t> before,
                                           std::span<const std::uint8_t> after);
// The record fields whose values differ between two descriptions of one device.
std::vector<FieldChange> ChangedRecordFields(const DeviceDescription& before,
                                             const DeviceDescription& after);
