// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every fact about one device that more than one layer needs, as data: each
// program folder defines its device's profile once, and the dialogs, the
// simulated models, vyrncal, the fault drivers and the backups read it. The
// record's codec (load, save, encode, decode, dump text) stays with the
// device's description.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ByteOrder.h"

// EEPROM addresses first to first + count - 1.
struct EepromArea {
    std::uint8_t first = 0;
    std::uint16_t count = 0;

    constexpr std::size_t End() const { return std::size_t{first} + count; }
    constexpr bool Contains(const EepromArea& inner) const {
        return inner.first >= first && inner.End() <= End();
    }
    friend constexpr bool operator==(const EepromArea&, const EepromArea&) = default;
};

// One axis of the ordinary input report: a 16-bit reading in the device's
// byte order.
struct AxisProfile {
    const char* pszName;  // as vyrncal watch shows it
    std::uint8_t offset;  // of the reading's first byte, report ID at 0
};

struct DeviceProfile {
    const char* pszName;         // "throttle": how vyrncal and the backups name it
    const char* pszProgramName;  // the program that calibrates it
    std::uint16_t nProductId;
    std::uint32_t vendorProductWord;
    EepromArea dumpArea;   // what READ EEPROM reads and a backup keeps
    EepromArea writeArea;  // what a calibration writes
    ByteOrder byteOrder;   // of the EEPROM image and the readings
    std::span<const AxisProfile> axes;
    const char* pszDefaultsFileName;
    const char* pszDumpFileName;  // what the READ EEPROM save dialog proposes

    // The shortest ordinary report that holds every axis.
    constexpr std::uint16_t AxesReportLength() const {
        std::uint16_t length = 0;
        for (const AxisProfile& axis : axes) {
            length = std::max<std::uint16_t>(length, axis.offset + 2);
        }
        return length;
    }
    // Axis i's reading in a report at least AxesReportLength() long.
    template <typename Axis>
    constexpr std::uint16_t Reading(std::span<const std::uint8_t> report, Axis axis) const {
        return Get16(report, axes[static_cast<std::size_t>(axis)].offset, byteOrder);
    }
};
