// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/hid/ReportDescriptor.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Direction = HidDescriptor::Direction;

std::vector<uint8_t> Command(uint16_t length, std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> report(length, 0);
    std::copy(head.begin(), head.end(), report.begin());
    return report;
}

bool Declares(const HidDescriptor& d, Direction direction, uint8_t id, uint32_t length) {
    for (const auto& report : d.reports) {
        if (report.direction == direction && report.id == id && report.byteLength == length) {
            return true;
        }
    }
    return false;
}

// Catches a descriptor that would make hidraw drop the device's reports (an
// undeclared report ID, a declared length other than the one sent), unequal
// input and output lengths, or a device that is not listed as a game controller.
TEST(FirmwareModelTest, DescriptorDeclaresEveryReportAtTheReportLength) {
    for (uint16_t length : {5, 26, 64, 259}) {
        SCOPED_TRACE(length);
        ThrottleModel throttle({.reportLength = length});
        JoystickModel joystick({.reportLength = length});
        for (const FirmwareModel* model :
             {static_cast<FirmwareModel*>(&throttle), static_cast<FirmwareModel*>(&joystick)}) {
            HidDescriptor d;
            ASSERT_TRUE(ParseReportDescriptor(model->ReportDescriptor(), d));
            EXPECT_TRUE(IsGameControllerUsage(d.usagePage, d.usage));
            EXPECT_EQ(d.inputReportByteLength, length);
            EXPECT_EQ(d.outputReportByteLength, length);
            EXPECT_TRUE(Declares(d, Direction::Input, kOrdinaryReportId, length));
            EXPECT_TRUE(Declares(d, Direction::Input, kReplyReportId, length));
            EXPECT_TRUE(Declares(d, Direction::Output, kCommandReportId, length));
        }
    }
    EXPECT_EQ(ThrottleModel().Attributes().ProductID, kThrottleProductId);
    EXPECT_EQ(JoystickModel().Attributes().ProductID, kJoystickProductId);
    EXPECT_EQ(JoystickModel().Attributes().VendorID, kVyrnVendorId);
}

// Catches axes at the wrong place or in the wrong byte order, a report ID of
// 2 (which the programs would take for a reply), reports not of the set
// length, and writes past the end of a report too short for its axes.
TEST(FirmwareModelTest, OrdinaryReportsCarryTheAxesWhereTheProgramsReadThem) {
    struct Case {
        std::unique_ptr<FirmwareModel> model;
        uint16_t length;
        size_t offset;
        std::vector<uint8_t> expected;  // from offset on, up to the report's end
    };
    auto throttleAt = [](uint16_t length) -> std::unique_ptr<FirmwareModel> {
        auto model = std::make_unique<ThrottleModel>(FirmwareOptions{.reportLength = length});
        model->SetAxis(ThrottleModel::Axis::SlewX, 0x1122);
        model->SetAxis(ThrottleModel::Axis::SlewY, 0x3344);
        model->SetAxis(ThrottleModel::Axis::Trim, 0x5566);
        model->SetAxis(ThrottleModel::Axis::RightLever, 0xFFFF);
        model->SetAxis(ThrottleModel::Axis::LeftLever, 0x1234);
        return model;
    };
    auto joystickAt = [](uint16_t length) -> std::unique_ptr<FirmwareModel> {
        auto model = std::make_unique<JoystickModel>(FirmwareOptions{.reportLength = length});
        model->SetAxis(JoystickModel::Axis::X, 0x1234);
        model->SetAxis(JoystickModel::Axis::Y, 0x5678);
        return model;
    };
    const std::vector<uint8_t> throttleAxes = {0x11, 0x22, 0x33, 0x44, 0x55,
                                               0x66, 0xFF, 0xFF, 0x12, 0x34};
    const std::vector<uint8_t> joystickAxes = {0x34, 0x12, 0x78, 0x56};
    const Case cases[] = {
        {throttleAt(64), 64, 16, throttleAxes},       {throttleAt(26), 26, 16, throttleAxes},
        {throttleAt(19), 19, 16, {0x11, 0x22, 0x33}}, {throttleAt(5), 5, 16, {}},
        {joystickAt(64), 64, 8, joystickAxes},        {joystickAt(11), 11, 8, {0x34, 0x12, 0x78}},
    };
    for (const Case& c : cases) {
        FirmwareModel* model = c.model.get();
        SCOPED_TRACE(testing::Message() << model->Name() << " " << c.length);
        const std::vector<uint8_t> first = model->MakeInputReport();
        const std::vector<uint8_t> second = model->MakeInputReport();
        ASSERT_EQ(first.size(), c.length);
        EXPECT_EQ(first[0], kOrdinaryReportId);
        const std::vector<uint8_t> axes(first.begin() + std::min<size_t>(c.offset, first.size()),
                                        first.end());
        EXPECT_EQ(std::vector<uint8_t>(axes.begin(),
                                       axes.begin() + std::min(axes.size(), c.expected.size())),
                  c.expected);
        EXPECT_EQ(second[kSequenceOffset], first[kSequenceOffset] + 1);
        EXPECT_EQ(model->ReportsSent(), 2u);
    }
}

// Catches replies that start at the wrong address, do not wrap at the end of
// the EEPROM, or ignore a fault knob the device-link tests rely on.
TEST(FirmwareModelTest, ReadCommandsAreAnsweredAsTheKnobsSay) {
    std::array<uint8_t, kEepromSize> image{};
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    auto eepromFrom = [&](size_t address, size_t count) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < count; ++i) {
            bytes.push_back(image[(address + i) % kEepromSize]);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        void (*setUp)(FirmwareModel&);
        size_t replyLength;
        size_t dataBytes;
        uint32_t delayMs;
        size_t ordinaryFirst;
    };
    const Case cases[] = {
        {"plain", [](FirmwareModel&) {}, 64, 60, 0, 0},
        {"reply length", [](FirmwareModel& m) { m.SetReplyLength(20); }, 20, 16, 0, 0},
        {"late", [](FirmwareModel& m) { m.SetReplyDelayMs(600); }, 64, 60, 600, 0},
        {"ordinary first", [](FirmwareModel& m) { m.SetOrdinaryReportsBeforeReply(2); }, 64, 60, 0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrottleModel model;
        model.PresetEeprom(0, image);
        c.setUp(model);
        const std::vector<SimReply> replies =
            model.HandleOutputReport(Command(64, {1, 4, 250, 0x80}));
        ASSERT_EQ(replies.size(), c.ordinaryFirst + 1);
        for (size_t i = 0; i < c.ordinaryFirst; ++i) {
            EXPECT_EQ(replies[i].report[0], kOrdinaryReportId);
        }
        const SimReply& reply = replies.back();
        ASSERT_EQ(reply.report.size(), c.replyLength);
        EXPECT_EQ(reply.delayMs, c.delayMs);
        EXPECT_EQ(reply.report[0], kReplyReportId);
        const std::vector<uint8_t> data(reply.report.begin() + 4,
                                        reply.report.begin() + 4 + c.dataBytes);
        EXPECT_EQ(data, eepromFrom(250, c.dataBytes));
        EXPECT_TRUE(std::all_of(reply.report.begin() + 4 + c.dataBytes, reply.report.end(),
                                [](uint8_t b) { return b == 0; }));
    }

    ThrottleModel dropping;
    dropping.SetRepliesToDrop(1);
    EXPECT_TRUE(dropping.HandleOutputReport(Command(64, {1, 4, 0, 0x80})).empty());
    EXPECT_EQ(dropping.HandleOutputReport(Command(64, {1, 4, 0, 0x80})).size(), 1u);
    dropping.SetRepliesToDrop(FirmwareModel::kAllReplies);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dropping.HandleOutputReport(Command(64, {1, 4, 0, 0x80})).empty());
    }
    EXPECT_EQ(dropping.Commands().size(), 5u);
}

// Catches a write that stores more bytes than its command carries, does not
// wrap at the end of the EEPROM, or miscounts what it changed: the panel
// highlights those bytes and the tests count writes per address.
TEST(FirmwareModelTest, WriteCommandsStoreTheirBytesAndAreCounted) {
    JoystickModel model({.reportLength = 8});
    const std::vector<uint8_t> preset = {0x00, 0x22};
    model.PresetEeprom(255, preset);  // addresses 255 and 0
    EXPECT_TRUE(
        model.HandleOutputReport(Command(8, {1, 3, 254, 4, 0x11, 0x22, 0x22, 0x44})).empty());
    const auto eeprom = model.Eeprom();
    EXPECT_EQ(eeprom[254], 0x11);
    EXPECT_EQ(eeprom[255], 0x22);
    EXPECT_EQ(eeprom[0], 0x22);
    EXPECT_EQ(eeprom[1], 0x44);
    EXPECT_EQ(eeprom[2], 0xFF);
    EXPECT_EQ(model.LastWriteChanged(), (std::vector<uint8_t>{1, 254, 255}));
    const auto counts = model.EepromWriteCounts();
    EXPECT_EQ(counts[254] + counts[255] + counts[0] + counts[1], 4u);
    EXPECT_EQ(counts[2], 0u);

    // A count beyond the report's end stores only the bytes it carries.
    model.HandleOutputReport(Command(5, {1, 3, 10, 200, 0x99}));
    EXPECT_EQ(model.Eeprom()[10], 0x99);
    EXPECT_EQ(model.Eeprom()[11], 0xFF);
    // Another report ID is no command.
    model.HandleOutputReport(Command(8, {5, 3, 20, 1, 0x77}));
    EXPECT_EQ(model.Eeprom()[20], 0xFF);

    const std::vector<SimCommandRecord> commands = model.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].bytes, Command(5, {1, 3, 10, 200, 0x99}));
    model.ClearCounters();
    EXPECT_TRUE(model.Commands().empty());
    EXPECT_EQ(model.EepromWriteCounts()[10], 0u);
}

// Catches axis values shared unsafely between a panel or test that sets them
// and the device thread that sends them (run under ThreadSanitizer).
TEST(FirmwareModelTest, AxesCanBeSetWhileReportsAreMade) {
    auto model = std::make_shared<JoystickModel>();
    std::atomic<bool> done{false};
    std::thread panel([&] {
        for (uint16_t v = 0; !done; ++v) {
            model->SetAxis(JoystickModel::Axis::X, v % 2 == 0 ? 0x0000 : 0xFFFF);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const std::vector<uint8_t> report = model->MakeInputReport();
        const uint16_t x = static_cast<uint16_t>(report[8] | (report[9] << 8));
        ASSERT_TRUE(x == 0x0000 || x == 0xFFFF || x == 0x8000) << x;
    }
    done = true;
    panel.join();
}

}  // namespace

namespace {

// Catches an automatic motion that leaves an axis still, never reaches the
// ends of the range, moves every axis in step (nothing to tell them apart
// by), or goes on after it was switched off.
TEST(FirmwareModelTest, AutoMotionSweepsEachAxisOverItsRange) {
    auto model = std::make_shared<ThrottleModel>();
    model->SetAutoMotion(100);
    uint16_t lowest = 0xFFFF, highest = 0;
    bool bApart = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((lowest > 0x1000 || highest < 0xF000 || !bApart) &&
           std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8_t> report = model->MakeInputReport();
        const uint16_t slewX = static_cast<uint16_t>(report[16] << 8 | report[17]);
        lowest = std::min(lowest, slewX);
        highest = std::max(highest, slewX);
        bApart = bApart || model->GetAxis(ThrottleModel::Axis::LeftLever) != slewX;
        std::this_thread::yield();
    }
    EXPECT_LE(lowest, 0x1000);
    EXPECT_GE(highest, 0xF000);
    EXPECT_TRUE(bApart);

    model->SetAutoMotion(0);
    model->MakeInputReport();
    const uint16_t still = model->GetAxis(ThrottleModel::Axis::SlewX);
    // A running sweep of 100 ms moves an axis by thousands in a few milliseconds.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (std::chrono::steady_clock::now() < later) {
        model->MakeInputReport();
    }
    EXPECT_EQ(model->GetAxis(ThrottleModel::Axis::SlewX), still);
}

}  // namespace
