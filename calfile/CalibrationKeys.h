// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A program's key table: every key of its calibration text files with the field
// of its record that the key sets. The field's type gives its width; a field
// takes the low bits of a value that its width holds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

template <typename Record>
using CalibrationField = std::variant<std::uint8_t Record::*, std::uint16_t Record::*,
                                      std::uint32_t Record::*, std::int32_t Record::*>;

template <typename Record>
struct CalibrationKey {
    std::string_view name;
    CalibrationField<Record> field;
};

// Keys match whatever the case of their ASCII letters; other bytes match exactly.
bool KeysEqualIgnoringAsciiCase(std::string_view a, std::string_view b);

template <typename Record>
const CalibrationKey<Record>* FindCalibrationKey(std::span<const CalibrationKey<Record>> keys,
                                                 std::string_view key) {
    for (const CalibrationKey<Record>& entry : keys) {
        if (KeysEqualIgnoringAsciiCase(entry.name, key)) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Record>
constexpr std::size_t FieldByteCount(const CalibrationField<Record>& field) {
    return std::visit(
        [](auto member) {
            return sizeof(std::remove_cvref_t<decltype(std::declval<const Record&>().*member)>);
        },
        field);
}

template <typename Record>
void StoreFieldValue(Record& record, const CalibrationField<Record>& field, std::uint32_t value) {
    std::visit(
        [&](auto member) {
            using Field = std::remove_reference_t<decltype(record.*member)>;
            record.*member = static_cast<Field>(value);
        },
        field);
}

// The field's value: zero-extended for the unsigned fields, signed for the signed ones.
template <typename Record>
std::int64_t FieldValue(const Record& record, const CalibrationField<Record>& field) {
    return std::visit([&](auto member) -> std::int64_t { return record.*member; }, field);
}

// The field setter both programs share over their own key table.
template <typename Record>
void SetFieldByKey(std::span<const CalibrationKey<Record>> keys, Record& record,
                   std::string_view key, std::uint32_t value) {
    if (const CalibrationKey<Record>* entry = FindCalibrationKey(keys, key)) {
        StoreFieldValue(record, entry->field, value);
    }
}
