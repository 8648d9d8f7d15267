#pragma once

// What both devices' descriptions share: a record of the program's type,
// either the description's own (vyrncal) or one that a dialog holds, and the
// record's fields by its key table.

#include <span>
#include <string>
#include <vector>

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

protected:
    // Works on record, or on a record of its own when none is given.
    explicit RecordDescription(Record* record) : m_record(record != nullptr ? *record : m_own) {}

    std::string KeyName(const CalibrationField<Record>& field) const {
        for (const CalibrationKey<Record>& key : Keys()) {
            if (key.field == field) {
                return std::string(key.name);
            }
        }
        return {};
    }

private:
    Record m_own{};
    Record& m_record;
};

// The fields given, in address order, with every byte of area they leave
// out added as a field of its own named "byte N".
std::vector<AreaField> WithUncoveredBytes(EepromArea area, std::vector<AreaField> fields);
