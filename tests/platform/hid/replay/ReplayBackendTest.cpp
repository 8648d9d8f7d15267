// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/hid/TestDescriptors.h"
#include "platform/hid/replay/ReplayBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "platform/sync/Event.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Direction = RecordedReport::Direction;

Recording MakeRecording(const Bytes& descriptor, std::vector<RecordedReport> reports) {
    Recording recording;
    recording.name = "Recorded Joystick";
    recording.phys = "usb-1/input0";
    recording.bus = 3;
    recording.vendorId = 0x5E1C;
    recording.productId = 0x7B32;
    recording.descriptor = descriptor;
    recording.reports = std::move(reports);
    return recording;
}

Bytes ReadOne(HidDevice& device, uint32_t timeoutMs = 5000) {
    Bytes buffer(3);
    const HidIoResult result = device.Read(buffer, timeoutMs, nullptr);
    if (!result.Done()) {
        return {};
    }
    buffer.resize(result.bytes);
    return buffer;
}

// The first report other than held within timeoutMs; nothing when none came.
Bytes ReadOther(HidDevice& device, const Bytes& held, uint32_t timeoutMs) {
    const PollDeadline deadline(timeoutMs);
    while (const int left = deadline.PollMs()) {
        Bytes report = ReadOne(device, static_cast<uint32_t>(left));
        if (report != held) {
            return report;
        }
    }
    return {};
}

// Catches a replayed device listed under another identity or twice, its
// descriptor not the recorded one, a reply taken by an unmatched command, a
// report ID byte put where the recording has none (or left out where it
// has), and a recording whose end does not unplug the device.
TEST(ReplayBackendTest, PresentsTheRecordedDeviceAndPlaysItToTheEnd) {
    struct Case {
        const char* name;
        Bytes descriptor;
        Bytes ordinary, command, reply;  // as recorded
        Bytes readOrdinary, send, readReply;  // as the program sees them
    };
    const Case cases[] = {
        {"report IDs", kNumberedDescriptor, {0x03, 0x10, 0x20}, {0x01, 0x04, 0x00},
         {0x03, 0xAA, 0xBB}, {0x03, 0x10, 0x20}, {0x01, 0x04, 0x00}, {0x03, 0xAA, 0xBB}},
        {"no report IDs", kUnnumberedDescriptor, {0x10, 0x20}, {0x04, 0x00}, {0xAA, 0xBB},
         {0x00, 0x10, 0x20}, {0x00, 0x04, 0x00}, {0x00, 0xAA, 0xBB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayBackend backend(MakeRecording(c.descriptor, {{Direction::Input, 0, c.ordinary},
                                                           {Direction::Output, 5000, c.command},
                                                           {Direction::Input, 5100, c.reply}}));
        const std::vector<HidDeviceInfo> listed = backend.EnumerateDevices();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].path, "replay:usb-1/input0");
        EXPECT_EQ(listed[0].vendorId, 0x5E1C);
        EXPECT_EQ(listed[0].productId, 0x7B32);
        EXPECT_EQ(listed[0].usagePage, 0x01);
        EXPECT_EQ(listed[0].usage, 0x04);
        EXPECT_EQ(listed[0].name, "Recorded Joystick");

        int osError = 0;
        std::unique_ptr<HidDevice> device = backend.Open(listed[0].path, osError);
        ASSERT_TRUE(device);
        Bytes descriptor;
        ASSERT_TRUE(device->GetReportDescriptor(descriptor, osError));
        EXPECT_EQ(descriptor, c.descriptor);
        EXPECT_EQ(ReadOne(*device), c.readOrdinary);

        Bytes unmatched = c.send;
        unmatched.back() ^= 0xFF;
        ASSERT_TRUE(device->Write(unmatched, 1000).Done());
        EXPECT_EQ(ReadOther(*device, c.readOrdinary, 100), Bytes{})
            << "an unmatched command is not answered; the device only holds still";
        EXPECT_TRUE(backend.EnumerateDevices().size() == 1);

        ASSERT_TRUE(device->Write(c.send, 1000).Done());
        EXPECT_EQ(ReadOther(*device, c.readOrdinary, 5000), c.readReply);
        EXPECT_TRUE(WaitUntil([&] { return backend.EnumerateDevices().empty(); }))
            << "the end of the recording unplugs the device";
        Bytes buffer(3);
        const HidIoResult afterEnd = device->Read(buffer, 1000, nullptr);
        EXPECT_EQ(afterEnd.status, HidIoResult::Status::Failed);
        EXPECT_EQ(afterEnd.osError, EIO);
        EXPECT_EQ(backend.Player().Commands(), (std::vector<Bytes>{unmatched, c.send}));
    }
}

// Catches input reports sent in a burst instead of at their recorded times,
// or a recording that starts to play before the program opens the device.
TEST(ReplayBackendTest, InputReportsComeAtTheirRecordedTimesFromTheFirstOpen) {
    ReplayBackend backend(MakeRecording(kNumberedDescriptor,
                                        {{Direction::Input, 0, {0x03, 0x00, 0x00}},
                                         {Direction::Input, 300'000, {0x03, 0x01, 0x00}}}));
    int osError = 0;
    const std::string path = backend.EnumerateDevices().at(0).path;
    const auto opened = std::chrono::steady_clock::now();
    std::unique_ptr<HidDevice> device = backend.Open(path, osError);
    ASSERT_TRUE(device);
    EXPECT_EQ(ReadOne(*device), (Bytes{0x03, 0x00, 0x00}));
    EXPECT_EQ(ReadOne(*device), (Bytes{0x03, 0x01, 0x00}));
    EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(300));
}

}  // namespace
