#pragma once

// What the tools, vyrncal and the safety net around a calibration write know
// about one device: its identity, the EEPROM areas a dump reads and a
// calibration writes, and its record with the record's image and text files.
// Each program folder implements it for its device; nothing about a device is
// written twice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// EEPROM addresses first to first + count - 1.
struct EepromArea {
    std::uint8_t first = 0;
    std::uint16_t count = 0;

    std::size_t End() const { return std::size_t{first} + count; }
    bool Contains(const EepromArea& inner) const {
        return inner.first >= first && inner.End() <= End();
    }
    friend bool operator==(const EepromArea&, const EepromArea&) = default;
};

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
    virtual ~DeviceDescription() = default;

    // "throttle" or "joystick": how vyrncal and the backup files name it.
    virtual const char* Name() const = 0;
    // The program that calibrates it ("VyrnCalibration").
    virtual const char* ProgramName() const = 0;
    virtual std::uint32_t VendorProductWord() const = 0;
    // What READ EEPROM reads (and a backup keeps), and what a calibration writes.
    virtual EepromArea DumpArea() const = 0;
    virtual EepromArea WriteArea() const = 0;
    virtual const char* DefaultsFileName() const = 0;
    // The name the READ EEPROM save dialog proposes.
    virtual const char* DumpFileName() const = 0;
    // The write area's fields in address order, every byte of it in one of them.
    virtual std::vector<AreaField> WriteAreaFields() const = 0;
    // Multi-byte values high byte first (the throttle) or low byte first.
    virtual bool BigEndian() const = 0;

    // The record this description works on. Load starts from the record's
    // start values, as the program's start-up does; 0 with errno set when the
    // file cannot be read.
    virtual int Load(const char* path) = 0;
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
