// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid/Recording.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Direction = RecordedReport::Direction;

// Five lines that describe a device; the reports of each case follow them.
const std::string kDevice =
    "D: 0\n"
    "R: 4 05 01 09 04\n"
    "N: Vyrn Throttle\n"
    "P: usb-0000:00:14.0-2/input0\n"
    "I: 3 5e1c 7b31\n";

// Catches a field of the device lines lost or misread, a "# >" line taken for
// a comment or a comment for a report, CRLF line ends or blank lines refused,
// and times or bytes read wrongly.
TEST(RecordingTest, ReadsDeviceInputAndOutputReports) {
    // The E: times are seconds and microseconds, and the number after them is the byte count. Two
    // lines end in CRLF and the rest in a bare line feed, so both must work within one text. "#>"
    // without the space is a comment, while "# >" opens an output report.
    const std::string text = "# Recorded by someone\r\n" + kDevice +
                             "\n"
                             "E: 000000.000250 3 03 10 ff\n"
                             "#> not ours, a plain comment\n"
                             "# > 000001.500000 2 01 04\r\n"
                             "# a comment\n"
                             "E: 000001.500000 1 02\n";
    Recording recording;
    RecordingError error;
    ASSERT_TRUE(ParseRecording(text, recording, error)) << error.line << ": " << error.reason;
    EXPECT_EQ(recording.name, "Vyrn Throttle");
    EXPECT_EQ(recording.phys, "usb-0000:00:14.0-2/input0");
    EXPECT_EQ(recording.bus, 3);
    EXPECT_EQ(recording.vendorId, 0x5E1C);
    EXPECT_EQ(recording.productId, 0x7B31);
    // The leading 4 of the R: line is the length and does not become a byte of the descriptor.
    EXPECT_EQ(recording.descriptor, (Bytes{0x05, 0x01, 0x09, 0x04}));
    ASSERT_EQ(recording.reports.size(), 3u);
    EXPECT_EQ(recording.reports[0].direction, Direction::Input);
    // 000000.000250 is 0 * 1000000 + 250 microseconds.
    EXPECT_EQ(recording.reports[0].timeUs, 250u);
    EXPECT_EQ(recording.reports[0].bytes, (Bytes{0x03, 0x10, 0xFF}));
    EXPECT_EQ(recording.reports[1].direction, Direction::Output);
    // 000001.500000 gives 1000000 + 500000. The input report after it has the same time, so equal
    // times must be accepted.
    EXPECT_EQ(recording.reports[1].timeUs, 1500000u);
    EXPECT_EQ(recording.reports[1].bytes, (Bytes{0x01, 0x04}));
    EXPECT_EQ(recording.reports[2].direction, Direction::Input);
    EXPECT_EQ(recording.reports[2].bytes, (Bytes{0x02}));
}

// Catches the writer and the reader disagreeing: what we write must read back
// as the same device and reports, with times of every size.
TEST(RecordingTest, WrittenRecordingReadsBack) {
    Recording device;
    device.name = "Vyrn\nJoystick";  // a line end in a name must not end its line
    device.phys = "sim:joystick:0";
    device.bus = 6;
    device.vendorId = 0x5E1C;
    device.productId = 0x7B32;
    device.descriptor = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0};
    std::string text = FormatRecordingHeader("VyrnJoystickCalibration 1.0.0", device);
    // The times must not decrease, because the reader refuses a recording that goes backwards.
    // They cover zero, the last microsecond before a full second, the carry into the seconds, and
    // a value beyond 32 bits that is written as 123456.789012. The 259 bytes need a length that
    // does not fit in one byte.
    const RecordedReport reports[] = {
        {Direction::Input, 0, {0x03, 0x00}},
        {Direction::Output, 999999, Bytes(259, 0xA5)},
        {Direction::Input, 1000000, {0x02}},
        {Direction::Input, 123456789012ull, {0xFF}},
    };
    for (const RecordedReport& report : reports) {
        text += FormatRecordedReport(report.direction, report.timeUs, report.bytes);
        // Read as an output report, this text would add an entry at time 0 after the first report
        // and make the time go backwards after the later ones. The comment writer has to keep it
        // from taking the "# >" form.
        text += FormatRecordingComment("> 000000.000000 1 01");  // not a report
    }
    EXPECT_TRUE(text.starts_with("# Recorded by VyrnJoystickCalibration 1.0.0\n")) << text;
    // 1000000 microseconds must come out as 000001.000000, with the seconds padded to six digits.
    // The line feed in front shows that the report starts its own line.
    EXPECT_NE(text.find("\nE: 000001.000000 1 02\n"), std::string::npos) << text;

    Recording read;
    RecordingError error;
    ASSERT_TRUE(ParseRecording(text, read, error)) << error.line << ": " << error.reason;
    // The name is the one field that does not come back unchanged: its line feed becomes a single
    // question mark, so the check uses a literal instead of device.name.
    EXPECT_EQ(read.name, "Vyrn?Joystick");
    EXPECT_EQ(read.phys, device.phys);
    EXPECT_EQ(read.bus, device.bus);
    EXPECT_EQ(read.vendorId, device.vendorId);
    EXPECT_EQ(read.productId, device.productId);
    EXPECT_EQ(read.descriptor, device.descriptor);
    // A wrong count has to end the test here, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(read.reports.size(), std::size(reports));
    for (size_t i = 0; i < read.reports.size(); ++i) {
        EXPECT_EQ(read.reports[i].direction, reports[i].direction) << i;
        EXPECT_EQ(read.reports[i].timeUs, reports[i].timeUs) << i;
        EXPECT_EQ(read.reports[i].bytes, reports[i].bytes) << i;
    }
}

// Catches a malformed recording taken in part, or refused without the line
// and the reason a user needs to see what is wrong with the file.
TEST(RecordingTest, RefusesMalformedRecordingsWithLineAndReason) {
    struct Case {
        const char* name;
        std::string text;
        size_t line;
        const char* reason;  // part of the reason
    };
    // With the "# " in front, the line is two characters over the limit. It is a comment, so the
    // limit must hold for lines that carry no data too.
    const std::string longLine = "# " + std::string(kMaxRecordingLineLength, 'x') + "\n";
    std::string manyReports = kDevice;
    for (size_t i = 0; i <= kMaxRecordedReports; ++i) {
        manyReports += "E: 0.000000 1 03\n";
    }
    const Case cases[] = {
        {"bad hex", kDevice + "E: 000000.000000 2 03 zz\n", 6, "\"zz\" is not a hex byte"},
        {"half a byte", kDevice + "E: 000000.000000 2 03 1\n", 6, "\"1\" is not a hex byte"},
        {"three digits", kDevice + "E: 000000.000000 2 03 100\n", 6, "is not a hex byte"},
        {"fewer bytes than the length", kDevice + "E: 000000.000000 3 03 10\n", 6,
         "the length says 3 bytes, the line holds 2"},
        {"more bytes than the length", kDevice + "# > 000000.000000 1 01 04\n", 6,
         "more bytes than the length 1"},
        {"no length", kDevice + "E: 000000.000000\n", 6, "is not a number"},
        {"length 0", kDevice + "E: 000000.000000 0\n", 6, "outside 1 to"},
        {"report too long", kDevice + "E: 000000.000000 16385 00\n", 6, "outside 1 to 16384"},
        {"negative length", kDevice + "E: 000000.000000 -1 00\n", 6, "is not a number"},
        {"descriptor length wrong", "R: 5 05 01 09 04\nI: 3 5e1c 7b31\n", 1,
         "R: the length says 5 bytes"},
        {"times going backwards",
         kDevice + "E: 000002.000000 1 03\n# > 000001.999999 1 01\n", 7,
         "the time goes backwards"},
        {"time without microseconds", kDevice + "E: 2 1 03\n", 6, "not a time"},
        {"time with three decimals", kDevice + "E: 2.500 1 03\n", 6, "not a time"},
        {"negative time", kDevice + "E: -2.500000 1 03\n", 6, "not a time"},
        {"time too large for microseconds", kDevice + "E: 99999999999999.000000 1 03\n", 6,
         "not a time"},
        {"unknown key", kDevice + "X: 1 2 3\n", 6, "unknown line"},
        {"unknown text", kDevice + "hello\n", 6, "unknown line"},
        {"lower-case key", kDevice + "e: 000000.000000 1 03\n", 6, "unknown line"},
        {"report before the device", "E: 000000.000000 1 03\n" + kDevice, 1,
         "before the device's R: and I: lines"},
        {"no identity", "R: 1 05\nE: 000000.000000 1 03\n", 2, "before the device's R: and I:"},
        {"device line after a report", kDevice + "E: 000000.000000 1 03\nN: other\n", 7,
         "a second N: line"},
        {"second device", kDevice + "D: 1\n", 6, "more than one device"},
        {"second descriptor", kDevice + "R: 1 05\n", 6, "a second R: line"},
        {"identity short", "I: 3 5e1c\n", 1, "I: needs bus, vendor and product"},
        {"identity beyond 16 bits", "I: 3 15e1c 7b31\n", 1, "I: needs bus, vendor and product"},
        {"line too long", kDevice + longLine, 6, "line longer than"},
        {"too many reports", manyReports, 6 + kMaxRecordedReports, "more than 2000000 reports"},
        {"no descriptor at all", "# only a comment\n", 0, "no R: line"},
        {"empty file", "", 0, "no R: line"},
    };
    for (const Case& c : cases) {
        Recording recording;
        // Filled beforehand so that the check at the end of the loop can tell a cleared recording
        // from one the parser never touched.
        recording.name = "left over";
        RecordingError error;
        EXPECT_FALSE(ParseRecording(c.text, recording, error)) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.reason;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.reason;
        // Reports read before the bad line must be dropped as well; in the "too many reports" case
        // that is the full permitted number.
        EXPECT_TRUE(recording.reports.empty() && recording.name.empty()) << c.name;
    }
}

// Catches a message that hides which file and line are at fault.
TEST(RecordingTest, ErrorNamesFileAndLine) {
    EXPECT_EQ(DescribeRecordingError("t.hid", {12, "unknown line"}), "t.hid:12: unknown line");
    EXPECT_EQ(DescribeRecordingError("t.hid", {0, "No such file or directory"}),
              "t.hid: No such file or directory");
    Recording recording;
    RecordingError error;
    EXPECT_FALSE(ReadRecordingFile("/nonexistent/t.hid", recording, error));
    EXPECT_EQ(error.line, 0u);
    EXPECT_FALSE(error.reason.empty());
}

}  // namespace
