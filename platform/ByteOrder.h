// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Multi-byte values in byte layouts: the devices' EEPROM images, their input
// reports and the protocol's own fields. One place for every read and write
// of them, in either byte order.

#include <cstddef>
#include <cstdint>
#include <span>

enum class ByteOrder {
    BigEndian,     // high byte first (the throttle)
    LittleEndian,  // low byte first (the joystick, the protocol)
};

// The value of bytes, 1 to 4 of them.
constexpr std::uint32_t GetUnsigned(std::span<const std::uint8_t> bytes, ByteOrder order) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte =
            order == ByteOrder::BigEndian ? bytes[i] : bytes[bytes.size() - 1 - i];
        value = value << 8 | byte;
    }
    return value;
}

// Stores value into bytes, keeping as many low bytes of it as they hold.
constexpr void PutUnsigned(std::span<std::uint8_t> bytes, std::uint32_t value, ByteOrder order) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t at = order == ByteOrder::BigEndian ? bytes.size() - 1 - i : i;
        bytes[at] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// The 16-bit value at offset; the caller has made sure both bytes are there.
constexpr std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t offset,
                              ByteOrder order) {
    return static_cast<std::uint16_t>(GetUnsigned(bytes.subspan(offset, 2), order));
}
