#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian fields at explicit offsets of a byte layout.

inline void StoreLe16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLe32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    StoreLe16(bytes, offset, static_cast<uint16_t>(value));
    StoreLe16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

inline uint16_t LoadLe16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t LoadLe32(std::span<const uint8_t> bytes, size_t offset) {
    return LoadLe16(bytes, offset) | uint32_t{LoadLe16(bytes, offset + 2)} << 16;
}
