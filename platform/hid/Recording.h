// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A HID recording in the text form the kernel's HID maintainers ask for in bug
// reports: D: device index, R: report descriptor, N: name, P: physical path,
// I: bus vendor product, E: one input report with its time; lines starting
// with # are comments to every other reader. The reports our programs send to
// the device go into comment lines of a form of our own,
//     # > SECONDS.MICROSECONDS LENGTH BYTES...
// so that the file stays readable by the usual tools and our replay still
// knows which command came when.
//
// A recording comes from a user's machine: it is only ever read as bytes,
// every length and count in it is checked, and its size is bounded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bounds on what a recording may hold: the kernel's own bounds on a report
// descriptor and on a report, a line that holds the longest report, and a
// file of a long session at a fast report rate (half an hour at a thousand
// reports a second), which also bounds the memory a file of short reports
// takes.
inline constexpr size_t kMaxRecordedDescriptorBytes = 4096;
inline constexpr size_t kMaxRecordedReportBytes = 16384;
inline constexpr size_t kMaxRecordingLineLength = 64 * 1024;
inline constexpr size_t kMaxRecordingFileBytes = 256 * 1024 * 1024;
inline constexpr size_t kMaxRecordedReports = 2 * 1000 * 1000;

struct RecordedReport {
    enum class Direction { Input, Output };
    Direction direction = Direction::Input;
    uint64_t timeUs = 0;  // since the recording began
    // As the device file carries it: no report ID byte on a device without
    // report IDs.
    std::vector<uint8_t> bytes;
};

struct Recording {
    std::string name;  // N:
    std::string phys;  // P:
    uint16_t bus = 0;  // I:
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<uint8_t> descriptor;  // R:
    std::vector<RecordedReport> reports;  // in time order
};

struct RecordingError {
    size_t line = 0;  // 1-based; 0 when the file as a whole is at fault
    std::string reason;
};

// Parses a recording; false with the first fault's line and reason. A
// recording needs its R: and I: lines before the first report, holds one
// device, and its times never go backwards.
bool ParseRecording(std::string_view text, Recording& recording, RecordingError& error);

// Reads and parses the file at path (at most kMaxRecordingFileBytes).
bool ReadRecordingFile(const std::string& path, Recording& recording, RecordingError& error);

// "FILE:LINE: reason", or "FILE: reason" for a fault of the whole file.
std::string DescribeRecordingError(const std::string& path, const RecordingError& error);

// The lines a recording starts with: a comment naming the program that made
// it, then the device's D:, R:, N:, P: and I: lines. Each line ends in '\n'.
std::string FormatRecordingHeader(std::string_view madeBy, const Recording& device);

// A comment line, "# " and the text, ending in '\n'.
std::string FormatRecordingComment(std::string_view text);

// One E: or "# >" line, ending in '\n'.
std::string FormatRecordedReport(RecordedReport::Direction direction, uint64_t timeUs,
                                 std::span<const uint8_t> bytes);
