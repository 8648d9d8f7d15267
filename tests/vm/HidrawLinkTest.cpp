// SPDX-License-Identifier: GPL-3.0-or-later
// Runs inside the test guest: the device link with the hidraw backend against
// our firmware models behind uhid, so that discovery, the connection, the
// reader thread and the EEPROM transfers meet the kernel's HID core and
// hidraw driver as they would a USB device.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UhidBridge.h"
#include "devicelink/DeviceProtocol.h"
#include "devicelink/TestLink.h"
#include "devicelink/Timing.h"
#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous for an emulated CPU; only a failing test waits this long.
constexpr auto kWait = 10s;

std::string Phys(const std::string& device) {
    return "vyrn-uhid-test/" + std::to_string(getpid()) + "/" + device;
}

// A keyboard: no game controller, whatever IDs it carries. It sends nothing
// and answers nothing.
class KeyboardModel : public SimDeviceModel {
public:
    KeyboardModel(uint16_t vendorId, uint16_t productId)
        : m_vendorId(vendorId), m_productId(productId) {}

    std::string Name() const override { return "keyboard"; }
    std::vector<uint8_t> ReportDescriptor() const override {
        // clang-format off
        return {
            0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Generic Desktop Keyboard application
            0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //   the eight modifier keys
            0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
            0x95, 0x01, 0x75, 0x08, 0x81, 0x01,  //   a reserved byte
            0x05, 0x07, 0x19, 0x00, 0x29, 0x65,  //   six keys held
            0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00,
            0xC0,
        };
        // clang-format on
    }
    HidAttributes Attributes() const override { return {m_vendorId, m_productId, 0x0100}; }
    uint32_t ReportRateHz() const override { return 0; }
    std::vector<uint8_t> MakeInputReport() override { return std::vector<uint8_t>(8); }
    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> /*report*/) override {
        return {};
    }

private:
    const uint16_t m_vendorId;
    const uint16_t m_productId;
};

// Another maker's joystick that happens to share the throttle's product ID:
// a game controller only its vendor ID tells from ours.
class OtherMakersJoystick : public JoystickModel {
public:
    static constexpr uint16_t kVendorId = 0x5E1D;

    HidAttributes Attributes() const override {
        HidAttributes attributes = JoystickModel::Attributes();
        attributes.VendorID = kVendorId;
        attributes.ProductID = kThrottleProductId;
        return attributes;
    }
};

// The hidraw backend, counting how the reads of the files it opened ended:
// what the reader thread saw of the device.
class WatchedHidraw : public HidBackend {
public:
    std::atomic<uint64_t> readsFailed{0};
    std::atomic<int> lastReadError{0};

    std::vector<HidDeviceInfo> EnumerateDevices() override { return m_hidraw.EnumerateDevices(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override {
        std::unique_ptr<HidDevice> device = m_hidraw.Open(path, osError);
        return device ? std::make_unique<File>(std::move(device), *this) : nullptr;
    }

private:
    class File : public HidDevice {
    public:
        File(std::unique_ptr<HidDevice> inner, WatchedHidraw& watch)
            : m_inner(std::move(inner)), m_watch(watch) {}
        bool GetAttributes(HidAttributes& attributes, int& osError) override {
            return m_inner->GetAttributes(attributes, osError);
        }
        bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override {
            return m_inner->GetReportDescriptor(descriptor, osError);
        }
        HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override {
            const HidIoResult result = m_inner->Read(buffer, timeoutMs, stop);
            if (result.status == HidIoResult::Status::Failed) {
                m_watch.lastReadError = result.osError;
                ++m_watch.readsFailed;
            }
            return result;
        }
        HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) override {
            return m_inner->Write(report, timeoutMs);
        }

    private:
        const std::unique_ptr<HidDevice> m_inner;
        WatchedHidraw& m_watch;
    };

    HidrawBackend m_hidraw;
};

// Files this process has open on path.
size_t OpenFilesOn(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    size_t count = 0;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ignored)) {
        count += fs::read_symlink(fd.path(), ignored) == path ? 1 : 0;
    }
    return count;
}

std::vector<uint8_t> EepromAt(const FirmwareModel& model, size_t address, size_t count) {
    const auto eeprom = model.Eeprom();
    return {eeprom.begin() + static_cast<std::ptrdiff_t>(address),
            eeprom.begin() + static_cast<std::ptrdiff_t>(address + count)};
}

class HidrawLinkTest : public ::testing::Test {
protected:
    // Plugs the model in behind the bridge; returns its node once the kernel
    // has made it, empty after a failure.
    static std::string Plug(UhidBridge& bridge, std::shared_ptr<SimDeviceModel> model) {
        if (!bridge.Plug(std::move(model))) {
            ADD_FAILURE() << bridge.Phys() << ": " << bridge.Error();
            return {};
        }
        std::string path = WaitForHidrawPath(bridge.Phys(), Clock::now() + kWait);
        EXPECT_NE(path, "") << "no hidraw node for " << bridge.Phys();
        return path;
    }

    // Plugs the throttle in and connects the link to it.
    void Connect(std::shared_ptr<ThrottleModel> throttle) {
        m_throttle = std::move(throttle);
        m_throttlePath = Plug(m_throttleBridge, m_throttle);
        m_link.DiscoverDevice();
        ASSERT_TRUE(m_link.IsConnected()) << m_throttlePath;
        EXPECT_EQ(m_link.DevicePath(), m_throttlePath);
    }

    WatchedHidraw m_backend;
    UhidBridge m_throttleBridge{Phys("throttle")};
    std::shared_ptr<ThrottleModel> m_throttle;
    std::string m_throttlePath;
    TestLink m_link{m_backend, kThrottleVendorProductWord};
};

// Catches a discovery that takes a device for its IDs when it is no game
// controller, or for its product ID alone, that does not find a device the
// kernel has just added, and report lengths read from anywhere but the
// device's own descriptor as the kernel hands it over.
TEST_F(HidrawLinkTest, DiscoveryFindsEachDeviceByItsIdsAmongTheKernelsControllers) {
    UhidBridge keyboard(Phys("keyboard"));
    UhidBridge otherJoystick(Phys("other-joystick"));
    UhidBridge joystick(Phys("joystick"));
    // Plugged in one after the other, the devices that must be passed over
    // are listed first.
    const std::vector<std::string> paths = {
        Plug(keyboard, std::make_shared<KeyboardModel>(kVyrnVendorId, kThrottleProductId)),
        Plug(otherJoystick, std::make_shared<OtherMakersJoystick>()),
        Plug(m_throttleBridge, std::make_shared<ThrottleModel>()),
        Plug(joystick, std::make_shared<JoystickModel>()),
    };
    std::vector<std::string> listed;
    for (const HidDeviceInfo& info : m_backend.EnumerateDevices()) {
        listed.push_back(info.path);
    }
    ASSERT_EQ(listed, paths);

    const std::pair<uint32_t, std::string> wanted[] = {{kThrottleVendorProductWord, paths[2]},
                                                       {kJoystickVendorProductWord, paths[3]}};
    for (const auto& [word, path] : wanted) {
        SCOPED_TRACE(path);
        TestLink link(m_backend, word);
        link.DiscoverDevice();
        EXPECT_EQ(link.DevicePath(), path);
        EXPECT_TRUE(link.IsConnected());
        EXPECT_EQ(link.Caps().InputReportByteLength, 64);
        EXPECT_EQ(link.Caps().OutputReportByteLength, 64);
        EXPECT_TRUE(link.messages.empty());
    }
}

// Catches reports lost or passed twice between the kernel's queue and
// OnInputReport (a reader that falls behind loses the newest reports to a
// full queue): every report of a 1 kHz throttle arrives, whole and in order.
TEST_F(HidrawLinkTest, ReaderTakesEveryReportOfA1kHzDeviceOnce) {
    auto throttle = std::make_shared<ThrottleModel>();
    throttle->SetAxis(ThrottleModel::Axis::LeftLever, 0x1234);
    ASSERT_NO_FATAL_FAILURE(Connect(throttle));
    ASSERT_TRUE(WaitUntil([&] { return m_throttle->ReportsSent() >= 2000; }, 30s));
    m_throttle->SetReportRate(0);
    ASSERT_TRUE(WaitUntil([&] { return m_link.reportCount == m_throttle->ReportsSent(); }))
        << m_link.reportCount << " of " << m_throttle->ReportsSent() << " reports read; "
        << m_throttleBridge.Error();
    EXPECT_EQ(m_link.sequenceGaps, 0u);
    const std::vector<TestLink::Report> reports = m_link.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].bytesRead, 64u);
    EXPECT_EQ(reports[0].buffer[24], 0x12);
    EXPECT_EQ(reports[0].buffer[25], 0x34);
}

// Catches EEPROM transfers that go wrong on the way through the kernel: a
// command sent without its report ID or at another length, a reply not taken
// at the length hidraw hands it over, a write that does not cut its bytes
// into commands of the report length.
TEST_F(HidrawLinkTest, EepromReadsAndWritesReachTheModelsEeprom) {
    struct Command {
        uint8_t address;
        uint8_t count;
    };
    struct Case {
        uint16_t reportLength;
        std::vector<Command> writes;
    };
    const Case cases[] = {
        {64, {{18, 45}}},
        {24, {{18, 20}, {38, 20}, {58, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportLength);
        m_link.CloseDevice();
        if (m_throttleBridge.IsPlugged()) {
            ASSERT_TRUE(m_throttleBridge.Unplug());
        }
        auto throttle =
            std::make_shared<ThrottleModel>(FirmwareOptions{.reportLength = c.reportLength});
        std::array<uint8_t, kEepromSize> image{};
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        throttle->PresetEeprom(0, image);
        ASSERT_NO_FATAL_FAILURE(Connect(throttle));
        EXPECT_EQ(m_link.Caps().InputReportByteLength, c.reportLength);
        EXPECT_EQ(m_link.Caps().OutputReportByteLength, c.reportLength);

        std::vector<uint8_t> bytes(63);
        ASSERT_TRUE(m_link.ReadEeprom(0, 63, bytes));
        EXPECT_EQ(bytes, EepromAt(*m_throttle, 0, 63));
        bytes.assign(18, 0);
        ASSERT_TRUE(m_link.ReadEeprom(110, 18, bytes));
        EXPECT_EQ(bytes, EepromAt(*m_throttle, 110, 18));

        m_throttle->ClearCounters();
        std::vector<uint8_t> written(45);
        for (size_t i = 0; i < written.size(); ++i) {
            written[i] = static_cast<uint8_t>(0xA0 + i);
        }
        EXPECT_TRUE(m_link.WriteEeprom(18, 45, written));
        // The last command reaches the device a moment after it has gone out.
        ASSERT_TRUE(WaitUntil([&] { return m_throttle->Commands().size() >= c.writes.size(); }));
        std::copy(written.begin(), written.end(), image.begin() + 18);
        EXPECT_EQ(m_throttle->Eeprom(), image);
        const std::vector<SimCommandRecord> commands = m_throttle->Commands();
        ASSERT_EQ(commands.size(), c.writes.size());
        for (size_t i = 0; i < commands.size(); ++i) {
            const std::vector<uint8_t>& command = commands[i].bytes;
            ASSERT_EQ(command.size(), c.reportLength);
            EXPECT_EQ(command[0], kCommandReportId);
            EXPECT_EQ(command[kCommandCodeOffset], kWriteCommand);
            EXPECT_EQ(command[kAddressOffset], c.writes[i].address);
            EXPECT_EQ(command[kCountOffset], c.writes[i].count);
        }
    }
}

// Catches replies that reach the link sooner than the device sends them (the
// late-reply cases of the protocol would then go untried here): a reply later
// than the reply window costs the read an attempt, and the next one takes it.
TEST_F(HidrawLinkTest, ALateReplyCostsTheReadAnAttempt) {
    auto throttle = std::make_shared<ThrottleModel>();
    throttle->SetReplyDelayMs(kReplyWindowMs + 200);
    ASSERT_NO_FATAL_FAILURE(Connect(throttle));
    std::vector<uint8_t> bytes(18);
    ASSERT_TRUE(m_link.ReadEeprom(110, 18, bytes));
    EXPECT_EQ(bytes, EepromAt(*m_throttle, 110, 18));
    EXPECT_GE(m_throttle->Commands().size(), 2u);
}

// Catches an unplug that the reader takes for a quiet device or a stream of
// stale reports, or that it spins on, and a replugged device that is not
// found again: the kernel may give it another node while the old file is
// still open.
TEST_F(HidrawLinkTest, ReaderSeesTheUnplugAndANewDiscoveryFindsTheReplug) {
    ASSERT_NO_FATAL_FAILURE(Connect(std::make_shared<ThrottleModel>()));
    ASSERT_TRUE(WaitUntil([&] { return m_link.reportCount >= 20; }));
    ASSERT_TRUE(m_throttleBridge.Unplug());
    ASSERT_TRUE(WaitUntil([&] { return m_backend.readsFailed >= 1; }));
    EXPECT_EQ(m_backend.lastReadError, EIO);
    const uint64_t processed = m_link.reportCount;
    const uint64_t failedBefore = m_backend.readsFailed;
    const auto start = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return m_backend.readsFailed >= failedBefore + 10; }));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LE(m_backend.readsFailed - failedBefore,
              static_cast<uint64_t>(elapsed.count()) / kReadRetryMs + 2);
    EXPECT_EQ(m_link.reportCount, processed);
    EXPECT_TRUE(m_link.IsConnected());

    const std::string replugged = Plug(m_throttleBridge, std::make_shared<ThrottleModel>());
    m_link.DiscoverDevice();
    EXPECT_EQ(m_link.DevicePath(), replugged);
    ASSERT_TRUE(m_link.IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return m_link.reportCount > processed; }));
}

// Catches a probe that leaves its file open or says present for an unplugged
// device, and a close that leaves the connection's file open.
TEST_F(HidrawLinkTest, ProbeTellsWhetherTheDeviceIsPluggedInAndLeavesNothingOpen) {
    ASSERT_NO_FATAL_FAILURE(Connect(std::make_shared<ThrottleModel>()));
    EXPECT_EQ(OpenFilesOn(m_throttlePath), 1u);
    m_link.CloseDevice();
    EXPECT_EQ(OpenFilesOn(m_throttlePath), 0u);
    EXPECT_TRUE(m_link.ProbeDevicePresent());
    EXPECT_EQ(OpenFilesOn(m_throttlePath), 0u);
    ASSERT_TRUE(m_throttleBridge.Unplug());
    EXPECT_FALSE(m_link.ProbeDevicePresent());
}

}  // namespace
