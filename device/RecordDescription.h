// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What both devices' descriptions share: a record of the program's type,
// either the description's own (vyrncal) or one that a dialog holds, and the
// record's fields by its key table.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calfile/CalibrationFile.h"
#include "calfile/CalibrationKeys.h"
#include "device/DeviceDescription.h"

template <class Record>
class RecordDescription : public DeviceDescription {
public:
    RecordDescription(const RecordDescription&) = delete;
    RecordDescription& operator=(const RecordDescription&) = delete;

    Record& CalibrationRecord() const { return m_record; }

    std::vector<RecordField> Fields() const override {
        std::vector<RecordField> fields;
        for (const CalibrationKey<Record>& key : Keys()) {
            fields.push_back({std::string(key.name), FieldValue(m_record, key.field),
                              FieldByteCount(key.field)});
        }
        return fields;
    }

    virtual std::span<const CalibrationKey<Record>> Keys() const = 0;

    std::size_t LoadText(std::string_view text) override {
        std::size_t fieldsSet = 0;
        const CalibrationReadObserver counter{
            [&](std::string_view key, std::string_view, std::uint32_t) {
                fieldsSet += FindCalibrationKey(Keys(), key) != nullptr ? 1 : 0;
            },
            {}};
        LoadRecordText(text, m_record, counter);
        return fieldsSet;
    }

    int Save(const std::string& path) const override { return SaveFile(path, m_record); }
    std::string DumpText(std::span<const std::uint8_t> dumpArea) const override {
        return FormatFile(Decoded(dumpArea));
    }
    int SaveDump(const std::string& path, std::span<const std::uint8_t> dumpArea) const override {
        return SaveFile(path, Decoded(dumpArea));
    }

protected:
    // The program's own text file writer and image decoder; Decode is given
    // only a whole dump area.
    virtual std::string FormatFile(const Record& record) const = 0;
    virtual int SaveFile(const std::string& path, const Record& record) const = 0;
    virtual void Decode(std::span<const std::uint8_t> dumpArea, Record& record) const = 0;
    // The program's load of a file's bytes, start values first.
    virtual void LoadRecordText(std::string_view text, Record& record,
                                const CalibrationReadObserver& observer) const = 0;

    // Works on record, or on a record of its own when none is given.
    RecordDescription(const DeviceProfile& profile, Record* record)
        : DeviceDescription(profile), m_record(record != nullptr ? *record : m_own) {}

    std::string KeyName(const CalibrationField<Record>& field) const {
        for (const CalibrationKey<Record>& key : Keys()) {
            if (key.field == field) {
                return std::string(key.name);
            }
        }
        return {};
    }

private:
    // The record with what a dump area holds decoded into it, as READ EEPROM
    // saves it.
    Record Decoded(std::span<const std::uint8_t> dumpArea) const {
        Record decoded = m_record;
        if (dumpArea.size() == DumpArea().count) {
            Decode(dumpArea, decoded);
        }
        return decoded;
    }

    Record m_own{};
    Record& m_record;
};

// The fields given, in address order, with every byte of area they leave
// out added as a field of its own named "byte N".
std::vector<AreaField> WithUncoveredBytes(EepromArea area, std::vector<AreaField> fields);
