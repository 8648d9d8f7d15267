// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// What the programs need to know of a HID report descriptor: the top-level
// application collection (which tells a game controller), and for each
// direction the report length in bytes as the HID class layer counts it: one
// byte for the report ID (also on a device without report IDs) plus the
// largest report of that direction. A direction without reports has length 0.
struct HidDescriptor {
    enum class Direction { Input, Output, Feature };
    struct Report {
        Direction direction;
        uint8_t id;           // 0 on a device without report IDs
        uint32_t byteLength;  // report ID byte included
    };

    uint16_t usagePage = 0;  // of the first top-level application collection
    uint16_t usage = 0;
    bool usesReportIds = false;
    uint32_t inputReportByteLength = 0;
    uint32_t outputReportByteLength = 0;
    uint32_t featureReportByteLength = 0;
    std::vector<Report> reports;
};

// Parses a report descriptor. Returns false for a malformed or truncated one
// (an item running past the end, a report ID of 0, a Pop without Push, an
// unbalanced collection, data items outside any report once report IDs are
// used, a report longer than 65535 bytes with its ID byte); never reads past the bytes given.
// A main item of zero bits declares no report.
bool ParseReportDescriptor(std::span<const uint8_t> bytes, HidDescriptor& out);

// Generic Desktop Joystick, Game Pad or Multi-axis Controller.
bool IsGameControllerUsage(uint16_t usagePage, uint16_t usage);
