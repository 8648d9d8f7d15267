// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ByteOrder.h"

// Little-endian fields at explicit offsets of the kernel's uhid layouts.

inline void StoreLe16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    // std::span does not check bounds, so offset + 2 must stay within bytes. The caller tests the
    // length beforehand, as TestDevice::StreamSequence does.
    PutUnsigned(bytes.subspan(offset, 2), value, ByteOrder::LittleEndian);
}

inline void StoreLe32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    PutUnsigned(bytes.subspan(offset, 4), value, ByteOrder::LittleEndian);
}

inline uint16_t LoadLe16(std::span<const uint8_t> bytes, size_t offset) {
    return Get16(bytes, offset, ByteOrder::LittleEndian);
}

inline uint32_t LoadLe32(std::span<const uint8_t> bytes, size_t offset) {
    // The lowest byte comes first: 04 03 02 01 at the offset loads as 0x01020304.
    return GetUnsigned(bytes.subspan(offset, 4), ByteOrder::LittleEndian);
}
