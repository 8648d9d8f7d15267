// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/hid/ReportDescriptor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A joystick with report IDs: input report 3 (two 16-bit axes and 59 padding
// bytes), input report 2 (63 vendor bytes), output report 1 (63 bytes).
const Bytes kJoystickWithIds = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,               // Generic Desktop, Joystick, Application
    0x85, 0x03, 0x09, 0x30, 0x09, 0x31,               // report 3: X, Y
    0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00,         // logical 0..65535
    0x75, 0x10, 0x95, 0x02, 0x81, 0x02,               // 2 x 16 bits input
    0x75, 0x08, 0x95, 0x3B, 0x81, 0x03,               // 59 bytes constant input
    0x85, 0x02, 0x06, 0x00, 0xFF, 0x09, 0x01,         // report 2, vendor page
    0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,               // 63 bytes input
    0x85, 0x01, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02,   // report 1: 63 bytes output
    0xC0,
};

// Catches report lengths counted without the ID byte, per item instead of per
// report, or a top-level usage taken from an inner collection.
TEST(ReportDescriptorTest, LengthsAndTopLevelUsage) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint16_t usagePage, usage;
        bool ids;
        uint32_t in, out;
    };
    const Case cases[] = {
        {"joystick with ids", kJoystickWithIds, 0x01, 0x04, true, 64, 64},
        // Mouse without report IDs: 3 bits of buttons, 5 of padding, 2 x 8-bit
        // axes; an inner physical collection with its own usage.
        {"mouse without ids",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
          0x29, 0x03, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03,
          0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0},
         0x01, 0x02, false, 4, 0},
        // Game pad named by a four-byte usage that carries its own page; Push
        // and Pop keep the report size of the second item.
        {"gamepad, extended usage, push/pop",
         {0x0B, 0x05, 0x00, 0x01, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x01,
          0xB4, 0x81, 0x02, 0x91, 0x02, 0xC0},
         0x01, 0x05, false, 5, 5},
        // Long items are skipped whole.
        {"long item", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x08, 0xA1, 0x01, 0xC0},
         0x01, 0x08, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptor d;
        ASSERT_TRUE(ParseReportDescriptor(c.bytes, d));
        EXPECT_EQ(d.usagePage, c.usagePage);
        EXPECT_EQ(d.usage, c.usage);
        EXPECT_EQ(d.usesReportIds, c.ids);
        EXPECT_EQ(d.inputReportByteLength, c.in);
        EXPECT_EQ(d.outputReportByteLength, c.out);
    }
}

// Catches a zero-size main item counted as a report: before the first report
// ID it made a report with ID 0 of 1 byte although IDs are in use. An item
// without bits declares no report, wherever it stands.
TEST(ReportDescriptorTest, ZeroSizeItemDeclaresNoReport) {
    using Direction = HidDescriptor::Direction;
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::pair<Direction, uint8_t>> reports;  // direction and ID, in order
        uint32_t in;
    };
    const Case cases[] = {
        {"before the first report id",
         {0xA1, 0x01, 0x75, 0x08, 0x95, 0x00, 0x81, 0x03, 0x85, 0x01, 0x95, 0x01, 0x81, 0x02,
          0xC0},
         {{Direction::Input, 1}},
         2},
        {"the only item of a report id",
         {0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x02, 0x95, 0x00,
          0x91, 0x02, 0xC0},
         {{Direction::Input, 1}},
         2},
        {"size zero without report ids",
         {0xA1, 0x01, 0x75, 0x00, 0x95, 0x04, 0x81, 0x02, 0xC0}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptor d;
        ASSERT_TRUE(ParseReportDescriptor(c.bytes, d));
        std::vector<std::pair<Direction, uint8_t>> reports;
        for (const HidDescriptor::Report& report : d.reports) {
            reports.emplace_back(report.direction, report.id);
        }
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(d.inputReportByteLength, c.in);
        EXPECT_EQ(d.outputReportByteLength, 0u);
    }
}

// Catches a malformed descriptor that is accepted, which would hand the
// device link report lengths nobody read.
TEST(ReportDescriptorTest, RejectsMalformedDescriptors) {
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"item data past the end", {0x05, 0x01, 0x27, 0xFF, 0xFF}},
        {"long item past the end", {0xFE, 0x05, 0x10, 0x01}},
        {"report id 0", {0x85, 0x00}},
        {"pop without push", {0xB4}},
        {"end collection without collection", {0xC0}},
        {"unclosed collection", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01}},
        {"data before the first report id",
         {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02, 0xC0}},
        {"report longer than 65535 bytes", {0x75, 0x08, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02}},
        {"truncated joystick", Bytes(kJoystickWithIds.begin(), kJoystickWithIds.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptor d;
        EXPECT_FALSE(ParseReportDescriptor(c.bytes, d));
    }
}

// Catches reads past the end of the descriptor (run under AddressSanitizer):
// every prefix of a real descriptor and random bytes must parse or fail cleanly.
TEST(ReportDescriptorTest, NeverReadsPastTheEnd) {
    for (size_t n = 0; n <= kJoystickWithIds.size(); ++n) {
        std::vector<uint8_t> heap(kJoystickWithIds.begin(), kJoystickWithIds.begin() + n);
        HidDescriptor d;
        ParseReportDescriptor(heap, d);
    }
    std::mt19937 rng(1234);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> heap(rng() % 64);
        for (auto& b : heap) {
            b = static_cast<uint8_t>(rng());
        }
        HidDescriptor d;
        ParseReportDescriptor(heap, d);
    }
}

TEST(ReportDescriptorTest, GameControllerUsages) {
    EXPECT_TRUE(IsGameControllerUsage(0x01, 0x04));
    EXPECT_TRUE(IsGameControllerUsage(0x01, 0x05));
    EXPECT_TRUE(IsGameControllerUsage(0x01, 0x08));
    EXPECT_FALSE(IsGameControllerUsage(0x01, 0x02));
    EXPECT_FALSE(IsGameControllerUsage(0x0C, 0x04));
}

}  // namespace
