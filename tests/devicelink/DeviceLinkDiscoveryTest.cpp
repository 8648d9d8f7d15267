// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstring>

#include "LinkFixture.h"
#include "simdevice/JoystickModel.h"

namespace {

constexpr char kFailCreateFile[] = "Fail on CreateFile!";
constexpr char kFailGetAttributes[] = "Fail on HidD_GetAttributes!";
constexpr char kFailGetPreparsedData[] = "Fail on HidD_GetPreparsedData!";

// Catches a discovery that takes a device of another product, stops at a
// matching device whose path or IDs cannot be read, takes a later match over
// the first, or reports a search that found nothing.
TEST(DiscoveryTest, TakesTheFirstMatchingControllerWhosePathCanBeRead) {
    struct Device {
        bool throttle;
        SimAttachOptions options;
    };
    struct Case {
        const char* name;
        std::vector<Device> devices;
        const char* expectedPath;
    };
    const Case cases[] = {
        {"nothing attached", {}, ""},
        {"only the other device", {{false, {.path = "sim:j"}}}, ""},
        {"two throttles", {{true, {.path = "sim:a"}}, {true, {.path = "sim:b"}}}, "sim:a"},
        {"other device first", {{false, {.path = "sim:j"}}, {true, {.path = "sim:t"}}}, "sim:t"},
        {"path unreadable",
         {{true, {.path = "sim:a", .pathUnreadable = true}}, {true, {.path = "sim:b"}}},
         "sim:b"},
        {"ids unreadable",
         {{true, {.path = "sim:a", .pathUnreadable = false, .idsUnreadable = true}},
          {true, {.path = "sim:b"}}},
         "sim:b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHidBackend backend;
        for (const Device& d : c.devices) {
            std::shared_ptr<SimDeviceModel> model;
            if (d.throttle) {
                model = std::make_shared<ThrottleModel>(
                    FirmwareOptions{.reportLength = 64, .reportRateHz = 0});
            } else {
                model = std::make_shared<JoystickModel>(
                    FirmwareOptions{.reportLength = 64, .reportRateHz = 0});
            }
            backend.Attach(model, d.options);
        }
        TestLink link(backend, kThrottleVendorProductWord);
        link.DiscoverDevice();
        const bool found = c.expectedPath[0] != '\0';
        EXPECT_STREQ(link.DevicePath(), c.expectedPath);
        EXPECT_EQ(link.IsDeviceReady(), found);
        EXPECT_EQ(link.IsConnected(), found);
        EXPECT_TRUE(link.messages.empty());
    }
}

// Catches a path copied past its 260 characters or converted instead of cut
// to the low byte of each UTF-16 unit, as the connection opens the path so
// narrowed (a cut path no longer opens).
TEST(DiscoveryTest, NarrowsLongAndNonAsciiPathsToTheLowBytes) {
    struct Case {
        std::string path;
        std::string narrowed;
        bool opens;
    };
    const Case cases[] = {
        {std::string(259, 'p'), std::string(259, 'p'), true},
        {std::string(300, 'p'), std::string(259, 'p'), false},
        {"sim:\u03A9:\u00E9", "sim:\xA9:\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        SimHidBackend backend;
        backend.Attach(
            std::make_shared<ThrottleModel>(FirmwareOptions{.reportLength = 64, .reportRateHz = 0}),
            {.path = c.path});
        TestLink link(backend, kThrottleVendorProductWord);
        link.DiscoverDevice();
        EXPECT_EQ(std::string(link.DevicePath()), c.narrowed);
        EXPECT_TRUE(link.IsDeviceReady());
        EXPECT_EQ(link.IsConnected(), c.opens);
        EXPECT_EQ(link.messages,
                  c.opens ? std::vector<std::string>{} : std::vector<std::string>{kFailCreateFile});
    }
}

// Catches a failed open that shows more or other than its one message, keeps
// a half-open connection or starts a reader, loses the reason, or a later
// close that does anything.
TEST_F(LinkFixture, FailedOpenShowsOneMessageAndLeavesNoConnection) {
    Plug();
    backend.SetOpenError(id, EACCES);
    link.DiscoverDevice();
    EXPECT_EQ(link.messages, std::vector<std::string>{kFailCreateFile});
    EXPECT_TRUE(link.IsDeviceReady());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.LastOpenError(), EACCES);
    EXPECT_EQ(link.readerStarts, 0);
    EXPECT_EQ(Counters().openFiles, 0u);
    link.CloseDevice();
    EXPECT_EQ(link.messages.size(), 1u);
    EXPECT_STREQ(link.DevicePath(), backend.Path(id).c_str());
}

// Catches a close without connection that touches anything.
TEST_F(LinkFixture, CloseWithoutConnectionDoesNothing) {
    std::strcpy(link.m_szDevicePath, "sim:kept");
    link.CloseDevice();
    link.CloseDevice();
    EXPECT_STREQ(link.DevicePath(), "sim:kept");
    EXPECT_FALSE(link.IsDeviceReady());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.messages.empty());
}

// Catches a discovery or open that leaves the old connection and its reader
// running beside the new one, and an open step that runs after the reader
// thread has started.
TEST_F(LinkFixture, DiscoveryWhileConnectedClosesTheOldConnectionFirst) {
    Connect();
    EXPECT_EQ(link.readerStartsAtOpen, 0);
    ASSERT_TRUE(WaitUntil([&] { return link.readerStarts == 1; }));
    link.DiscoverDevice();
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.readerStartsAtOpen, 1);
    ASSERT_TRUE(WaitUntil([&] { return link.readerStarts == 2; }));
    EXPECT_EQ(Counters().openFiles, 1u);
    ASSERT_TRUE(WaitUntil([&] { return Counters().readsWaiting == 1; }));
    backend.SendInputReport(id);
    ASSERT_TRUE(WaitUntil([&] { return link.reportCount == 1; }));
    EXPECT_EQ(Counters().reportsQueued, 1u) << "a report went to a file of the old connection";
    link.OpenDevice();
    EXPECT_EQ(Counters().openFiles, 1u);
    EXPECT_TRUE(link.messages.empty());
}

// Catches a probe that leaves its file open or says present for an unplugged device.
TEST_F(LinkFixture, ProbeTellsWhetherTheDeviceIsPluggedInAndLeavesNothingOpen) {
    Connect();
    link.CloseDevice();
    EXPECT_TRUE(link.ProbeDevicePresent());
    EXPECT_EQ(Counters().openFiles, 0u);
    backend.Unplug(id);
    EXPECT_FALSE(link.ProbeDevicePresent());
    backend.Replug(id);
    EXPECT_TRUE(link.ProbeDevicePresent());
    EXPECT_EQ(Counters().openFiles, 0u);
    EXPECT_FALSE(link.IsConnected());
}

// Lets a test fail chosen steps of the open or hand over other descriptor bytes.
struct OpenFaults {
    bool attributes = false;
    bool descriptor = false;
    bool replaceDescriptor = false;
    std::vector<uint8_t> descriptorBytes;
};

OpenFaults Descriptor(std::vector<uint8_t> bytes) {
    return {false, false, true, std::move(bytes)};
}

class FaultyDevice : public HidDevice {
public:
    FaultyDevice(std::unique_ptr<HidDevice> inner, OpenFaults faults)
        : m_inner(std::move(inner)), m_faults(std::move(faults)) {}
    bool GetAttributes(HidAttributes& attributes, int& osError) override {
        if (m_faults.attributes) {
            osError = EIO;
            return false;
        }
        return m_inner->GetAttributes(attributes, osError);
    }
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override {
        if (m_faults.descriptor) {
            osError = EIO;
            return false;
        }
        if (m_faults.replaceDescriptor) {
            descriptor = m_faults.descriptorBytes;
            return true;
        }
        return m_inner->GetReportDescriptor(descriptor, osError);
    }
    HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override {
        return m_inner->Read(buffer, timeoutMs, stop);
    }
    HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) override {
        return m_inner->Write(report, timeoutMs);
    }

private:
    std::unique_ptr<HidDevice> m_inner;
    OpenFaults m_faults;
};

class FaultyBackend : public HidBackend {
public:
    FaultyBackend(HidBackend& inner, OpenFaults faults)
        : m_inner(inner), m_faults(std::move(faults)) {}
    std::vector<HidDeviceInfo> EnumerateDevices() override { return m_inner.EnumerateDevices(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override {
        auto device = m_inner.Open(path, osError);
        return device ? std::make_unique<FaultyDevice>(std::move(device), m_faults) : nullptr;
    }

private:
    HidBackend& m_inner;
    OpenFaults m_faults;
};

// Catches an open that hides a failed step, shows its messages out of order,
// or goes on with report lengths it never read (a malformed or truncated
// descriptor must end the open with no connection, whatever its bytes).
TEST_F(LinkFixture, FailedOpenStepsShowTheirMessagesInOrder) {
    Plug();
    const std::vector<uint8_t> good = throttle->ReportDescriptor();
    struct Case {
        const char* name;
        OpenFaults faults;
        std::vector<std::string> messages;
        bool connected;
    };
    const Case cases[] = {
        {"attributes", {true, false, false, {}}, {kFailGetAttributes}, true},
        {"descriptor", {false, true, false, {}}, {kFailGetPreparsedData}, false},
        {"both", {true, true, false, {}}, {kFailGetAttributes, kFailGetPreparsedData}, false},
        {"empty descriptor", Descriptor({}), {kFailGetPreparsedData}, false},
        {"truncated descriptor",
         Descriptor({good.begin(), good.begin() + 18}),
         {kFailGetPreparsedData},
         false},
        {"item past the end", Descriptor({0x05, 0x01, 0x26, 0xFF}), {kFailGetPreparsedData}, false},
        {"report ID 0",
         Descriptor({0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81,
                     0x02, 0xC0}),
         {kFailGetPreparsedData},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyBackend faulty(backend, c.faults);
        TestLink faultyLink(faulty, kThrottleVendorProductWord);
        faultyLink.DiscoverDevice();
        EXPECT_EQ(faultyLink.messages, c.messages);
        EXPECT_TRUE(faultyLink.IsDeviceReady());
        EXPECT_EQ(faultyLink.IsConnected(), c.connected);
        EXPECT_EQ(Counters().openFiles, c.connected ? 1u : 0u);
        if (!c.connected) {
            EXPECT_EQ(faultyLink.m_nInBufLen, 0u);
            EXPECT_EQ(faultyLink.readerStarts, 0);
        }
    }
}

// Catches an open that goes on with a stop event nobody can wait on: its
// reader thread could never be ended. The process runs out of descriptors
// right after the device file.
TEST_F(LinkFixture, OpenWithoutEventsShowsAMessageAndLeavesNoConnection) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no descriptor limit to run out of (setrlimit)";
#else
    Plug();
    // A good open first: the sanitizers' checks of the calls made in an open
    // need descriptors of their own the first time they see a type.
    link.DiscoverDevice();
    ASSERT_TRUE(link.IsConnected());
    link.CloseDevice();
    int lowestFree = 0;
    while (fcntl(lowestFree, F_GETFD) != -1) {
        ++lowestFree;
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    link.DiscoverDevice();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(link.messages, std::vector<std::string>{"Fail on creating the reader events!"});
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(Counters().openFiles, 0u);
#endif
}

}  // namespace
