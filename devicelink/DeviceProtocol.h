// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// What the calibration tools and the device firmware agree on: the identity of
// the two devices and the layout of the EEPROM command and reply reports.

inline constexpr uint16_t kVyrnVendorId = 0x5E1C;
inline constexpr uint16_t kThrottleProductId = 0x7B31;
inline constexpr uint16_t kJoystickProductId = 0x7B32;

// The word a game-controller listing gives for a device: (product ID << 16) | vendor ID.
constexpr uint32_t VendorProductWord(uint16_t vendorId, uint16_t productId) {
    return (static_cast<uint32_t>(productId) << 16) | vendorId;
}

inline constexpr uint32_t kThrottleVendorProductWord = 0x7B315E1C;
inline constexpr uint32_t kJoystickVendorProductWord = 0x7B325E1C;
static_assert(kThrottleVendorProductWord == VendorProductWord(kVyrnVendorId, kThrottleProductId));
static_assert(kJoystickVendorProductWord == VendorProductWord(kVyrnVendorId, kJoystickProductId));

// Output report that carries an EEPROM command, and the input report that
// answers a read. Byte 0 of an ordinary input report is never kReplyReportId.
inline constexpr uint8_t kCommandReportId = 1;
inline constexpr uint8_t kReplyReportId = 2;

inline constexpr uint8_t kWriteCommand = 3;
inline constexpr uint8_t kReadCommand = 4;
inline constexpr uint8_t kReadCommandFlag = 0x80;  // byte 3 of every read command

// Byte offsets within a command report; a reply carries its EEPROM bytes from
// kDataOffset on, in address order.
inline constexpr size_t kCommandCodeOffset = 1;
inline constexpr size_t kAddressOffset = 2;
inline constexpr size_t kCountOffset = 3;
inline constexpr size_t kDataOffset = 4;

inline constexpr size_t kEepromSize = 256;  // addresses are one byte

// Report lengths (report ID byte included) with which a write command holds
// 1 to 255 data bytes.
inline constexpr uint16_t kMinReportLength = kDataOffset + 1;
inline constexpr uint16_t kMaxReportLength = kDataOffset + 255;
static_assert(kMinReportLength == 5 && kMaxReportLength == 259);
