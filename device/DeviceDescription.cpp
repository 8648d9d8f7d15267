// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceDescription.h"

#include "device/RecordDescription.h"

#include <cinttypes>
#include <cstdio>

// Turns the write area's bytes and a record's fields into named values, and compares two states of
// a device field by field. Byte images are read through the description's field list and byte
// order; records are compared on their decoded values. Both comparisons print through HexValue, so
// old and new values come out equally wide. The image passed here starts at the write area's first
// address, hence the subtraction: with an area from 16, a field at 20 is read at index 4.
std::uint32_t AreaFieldValue(const DeviceDescription& description, const AreaField& field,
                             std::span<const std::uint8_t> writeArea) {
    return GetUnsigned(writeArea.subspan(field.address - description.WriteArea().first, field.size),
                       description.Order());
}

std::string HexValue(std::int64_t value, std::size_t size) {
    char text[24];
    // The mask keeps only the field's own bytes, so -1 of size 2 prints as 0xFFFF and not
    // sign-extended. Size 8 needs its own branch because shifting a 64-bit value by 64 is
    // undefined.
    std::snprintf(text, sizeof text, "0x%0*" PRIX64, static_cast<int>(size * 2),
                  static_cast<std::uint64_t>(value) &
                      (size >= 8 ? UINT64_MAX : (std::uint64_t{1} << (8 * size)) - 1));
    return text;
}

std::vector<FieldChange> ChangedAreaFields(const DeviceDescription& description,
                                           std::span<const std::uint8_t> before,
                                           std::span<const std::uint8_t> after) {
    std::vector<FieldChange> changes;
    for (const AreaField& field : description.WriteAreaFields()) {
        const std::uint32_t old = AreaFieldValue(description, field, before);
        const std::uint32_t now = AreaFieldValue(description, field, after);
        if (old != now) {
            changes.push_back({field.name, HexValue(old, field.size), HexValue(now, field.size)});
        }
    }
    return changes;
}

std::vector<FieldChange> ChangedRecordFields(const DeviceDescription& before,
                                             const DeviceDescription& after) {
    std::vector<FieldChange> changes;
    const std::vector<RecordField> old = before.Fields();
    const std::vector<RecordField> now = after.Fields();
    // Fields are paired by position, so both descriptions must list them in the same order; a
    // longer list's tail is ignored.
    for (std::size_t i = 0; i < old.size() && i < now.size(); ++i) {
        if (old[i].value != now[i].value) {
            changes.push_back({old[i].name, HexValue(old[i].value, old[i].size),
                               HexValue(now[i].value, now[i].size)});
        }
    }
    return changes;
}

// Needs the fields in address order without overlap. An area of 4 bytes from 10 with one 2-byte
// field at 11 gives "byte 10", the field, "byte 13".
std::vector<AreaField> WithUncoveredBytes(EepromArea area, std::vector<AreaField> fields) {
    std::vector<AreaField> all;
    // Wider than an address, because End() can be 256, which a uint8_t counter would never reach.
    std::size_t next = area.first;
    for (AreaField& field : fields) {
        for (; next < field.address; ++next) {
            all.push_back({"byte " + std::to_string(next), static_cast<std::uint8_t>(next), 1});
        }
        next = std::size_t{field.address} + field.size;
        all.push_back(std::move(field));
    }
    for (; next < area.End(); ++next) {
        all.push_back({"byte " + std::to_string(next), static_cast<std::uint8_t>(next), 1});
    }
    return all;
}
