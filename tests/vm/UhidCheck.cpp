// SPDX-License-Identifier: GPL-3.0-or-later
// Runs inside the test guest (tests/vm/run): the throttle model behind the
// uhid bridge program meets the kernel's HID core and hidraw driver, and these
// checks hold the kernel to what our hidraw backend relies on. They open only
// the hidraw node of the device that their own bridge created, told apart by
// HID_PHYS, never another device with the same vendor and product.

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "Hex.h"
#include "UhidBridge.h"
#include "devicelink/DeviceProtocol.h"
#include "simdevice/ThrottleModel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Generous for an emulated CPU; only a failing check waits this long.
constexpr auto kWait = 10s;
constexpr size_t kHidrawQueueLength = 63;
constexpr size_t kReportLength = 64;  // the bridged throttle's, report ID included

// An ordinary report of the throttle's length as a test sends it: its
// sequence number in bytes 1 to 4 and (sequence + offset) & 0xFF in every
// later byte, so that a reader sees a lost, doubled, cut or shifted report.
std::vector<uint8_t> NumberedReport(uint32_t sequence) {
    std::vector<uint8_t> report(kReportLength);
    report[0] = kOrdinaryReportId;
    StoreLe32(report, kSequenceOffset, sequence);
    for (size_t i = kSequenceOffset + 4; i < kReportLength; ++i) {
        report[i] = static_cast<uint8_t>(sequence + i);
    }
    return report;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The bridge as a child process, driven through its command lines.
class BridgeProcess {
public:
    ~BridgeProcess() { Stop(); }

    bool Start() {
        int toBridge[2];
        int fromBridge[2];
        if (pipe2(toBridge, O_CLOEXEC) != 0 || pipe2(fromBridge, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toBridge[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromBridge[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(VYRN_UHID_BRIDGE), nullptr};
        const int error = posix_spawn(&m_pid, VYRN_UHID_BRIDGE, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toBridge[0]);
        close(fromBridge[1]);
        m_toBridge = UniqueFd(toBridge[1]);
        m_fromBridge = UniqueFd(fromBridge[0]);
        if (error != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    pid_t Pid() const { return m_pid; }
    std::string Phys() const { return "vyrn-uhid-bridge/" + std::to_string(m_pid); }

    // The next line that is not an output report: the reply to a command, or
    // the "plugged" of the start. Empty when none came in time.
    std::string Reply() {
        const Clock::time_point deadline = Clock::now() + kWait;
        std::string line;
        while (ReadLine(deadline, line)) {
            if (line.starts_with("output ")) {
                m_outputs.push_back(line.substr(7));
            } else {
                return line;
            }
        }
        return {};
    }

    std::string Command(const std::string& command) {
        const std::string line = command + '\n';
        if (write(m_toBridge.Get(), line.data(), line.size()) !=
            static_cast<ssize_t>(line.size())) {
            return {};
        }
        return Reply();
    }

    // The next output report that reached the device, in hex.
    std::string NextOutputReport() {
        const Clock::time_point deadline = Clock::now() + kWait;
        std::string line;
        while (m_outputs.empty() && ReadLine(deadline, line)) {
            if (line.starts_with("output ")) {
                m_outputs.push_back(line.substr(7));
            }
        }
        if (m_outputs.empty()) {
            return {};
        }
        std::string report = m_outputs.front();
        m_outputs.pop_front();
        return report;
    }

private:
    bool ReadLine(Clock::time_point deadline, std::string& line) {
        size_t end;
        while ((end = m_sBuffer.find('\n')) == std::string::npos) {
            pollfd fd = {m_fromBridge.Get(), POLLIN, 0};
            if (poll(&fd, 1, MillisecondsUntil(deadline)) <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t count = read(m_fromBridge.Get(), chunk, sizeof chunk);
            if (count <= 0) {
                return false;
            }
            m_sBuffer.append(chunk, static_cast<size_t>(count));
        }
        line = m_sBuffer.substr(0, end);
        m_sBuffer.erase(0, end + 1);
        return true;
    }

    // The end of its input ends the bridge, and closing /dev/uhid unplugs
    // the device; one that hangs is killed.
    void Stop() {
        if (m_pid <= 0) {
            return;
        }
        m_toBridge = UniqueFd();
        const Clock::time_point deadline = Clock::now() + kWait;
        while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    UniqueFd m_toBridge;
    UniqueFd m_fromBridge;
    std::string m_sBuffer;
    std::deque<std::string> m_outputs;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The hidraw node of the device with this HID_PHYS, with its HID device's uevent.
struct HidrawNode {
    std::string Path;  // /dev/hidrawN
    std::string Uevent;
};

std::optional<HidrawNode> WaitForHidraw(const std::string& phys) {
    const std::string path = WaitForHidrawPath(phys, Clock::now() + kWait);
    if (path.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path name = std::filesystem::path(path).filename();
    return HidrawNode{path, ReadText("/sys/class/hidraw" / name / "device" / "uevent")};
}

// The length read, 0 when nothing came before the deadline, -1 with errno.
ssize_t ReadReport(int fd, Clock::time_point deadline, std::vector<uint8_t>& report) {
    report.assign(4096, 0);
    pollfd pfd = {fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, MillisecondsUntil(deadline));
    if (ready <= 0) {
        report.clear();
        return ready;
    }
    const ssize_t count = read(fd, report.data(), report.size());
    report.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return count;
}

// Everything that is in the file's queue now.
std::vector<std::vector<uint8_t>> ReadQueued(int fd) {
    std::vector<std::vector<uint8_t>> reports;
    std::vector<uint8_t> report;
    while (ReadReport(fd, Clock::now(), report) > 0) {
        reports.push_back(report);
    }
    return reports;
}

class UhidStack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bridge.Start()) << "cannot start " << VYRN_UHID_BRIDGE;
        ASSERT_EQ(m_bridge.Reply(), "plugged");
        const std::optional<HidrawNode> node = WaitForHidraw(m_bridge.Phys());
        ASSERT_TRUE(node) << "no hidraw node with HID_PHYS=" << m_bridge.Phys();
        m_node = *node;
    }

    UniqueFd OpenNode() {
        UniqueFd fd(open(m_node.Path.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_GE(fd.Get(), 0) << m_node.Path << ": " << std::strerror(errno);
        return fd;
    }

    // Stops the stream and empties the file's queue, for checks that must
    // see only the reports they send.
    void Quiet(int fd) {
        ASSERT_TRUE(m_bridge.Command("pause").starts_with("paused "));
        ReadQueued(fd);
    }

    void Send(const std::vector<uint8_t>& report) {
        ASSERT_EQ(m_bridge.Command("send " + ToHex(report)), "sent");
    }

    BridgeProcess m_bridge;
    HidrawNode m_node;
};

TEST_F(UhidStack, NodeShowsTheIdentityAndDescriptorOfTheDevice) {
    // Catches a device that our backend's discovery cannot recognise: the
    // wrong bus, vendor or product in sysfs or HIDIOCGRAWINFO, or a report
    // descriptor that reaches the reader cut or changed.
    const std::string lines = "\n" + m_node.Uevent;
    EXPECT_THAT(lines, HasSubstr("\nHID_ID=0003:00005E1C:00007B31\n"));
    EXPECT_THAT(lines, HasSubstr("\nHID_NAME=throttle\n"));

    UniqueFd file = OpenNode();
    int size = 0;
    ASSERT_EQ(ioctl(file.Get(), HIDIOCGRDESCSIZE, &size), 0);
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<uint32_t>(size);
    ASSERT_EQ(ioctl(file.Get(), HIDIOCGRDESC, &descriptor), 0);
    EXPECT_EQ(std::vector<uint8_t>(descriptor.value, descriptor.value + size),
              ThrottleModel().ReportDescriptor());

    hidraw_devinfo info{};
    ASSERT_EQ(ioctl(file.Get(), HIDIOCGRAWINFO, &info), 0);
    EXPECT_EQ(info.bustype, static_cast<uint32_t>(BUS_USB));
    EXPECT_EQ(static_cast<uint16_t>(info.vendor), kVyrnVendorId);
    EXPECT_EQ(static_cast<uint16_t>(info.product), kThrottleProductId);
}

TEST_F(UhidStack, NoReportIsLostAtTheDeviceRate) {
    // Catches reports lost, doubled, cut or reordered between the device and a
    // reader that keeps up: each report must be the ordinary report that
    // follows the one before, ID in byte 0, the axes unchanged, and the last
    // one read must be the last one the bridge says it sent.
    UniqueFd file = OpenNode();
    std::vector<uint8_t> report;
    std::vector<uint8_t> firstReport;
    uint32_t first = 0;
    uint32_t last = 0;
    auto expectNext = [&]() {
        ASSERT_GT(ReadReport(file.Get(), Clock::now() + kWait, report), 0) << std::strerror(errno);
        ASSERT_EQ(report.size(), kReportLength);
        const uint32_t sequence = LoadLe32(report, kSequenceOffset);
        if (firstReport.empty()) {
            ASSERT_EQ(report[0], kOrdinaryReportId);
            firstReport = report;
            first = sequence;
        } else {
            ASSERT_EQ(sequence, last + 1);
            std::vector<uint8_t> expected = firstReport;
            StoreLe32(expected, kSequenceOffset, sequence);
            ASSERT_EQ(report, expected);
        }
        last = sequence;
    };
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < 2s) {
        ASSERT_NO_FATAL_FAILURE(expectNext());
    }
    const std::string paused = m_bridge.Command("pause");
    ASSERT_TRUE(paused.starts_with("paused ")) << paused;
    // The model counts its reports from 0, the bridge from 1.
    const uint32_t sent = static_cast<uint32_t>(std::stoul(paused.substr(7)));
    while (last + 1 < sent) {
        ASSERT_NO_FATAL_FAILURE(expectNext());
    }
    EXPECT_EQ(last + 1, sent);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RecordProperty("reports", static_cast<int>(last - first + 1));
    std::printf("%u reports in %.2f s\n", last - first + 1, seconds);
}

TEST_F(UhidStack, OutputReportReachesTheDeviceAndItsReplyEveryOpenFile) {
    // Catches a write that does not reach the device whole, with its report ID
    // in byte 0, and a reply that only one of two open files gets: hidraw
    // gives every open file its own copy.
    UniqueFd first = OpenNode();
    UniqueFd second = OpenNode();
    ASSERT_NO_FATAL_FAILURE(Quiet(first.Get()));
    ReadQueued(second.Get());

    std::vector<uint8_t> command(kReportLength);
    command[0] = kCommandReportId;
    command[kCommandCodeOffset] = kReadCommand;
    command[kAddressOffset] = 0x6E;
    command[kCountOffset] = kReadCommandFlag;
    ASSERT_EQ(write(first.Get(), command.data(), command.size()),
              static_cast<ssize_t>(command.size()))
        << std::strerror(errno);
    EXPECT_EQ(m_bridge.NextOutputReport(), ToHex(command));

    // The bridged throttle is as fresh as this one.
    const std::vector<SimReply> replies = ThrottleModel().HandleOutputReport(command);
    ASSERT_EQ(replies.size(), 1u);
    std::vector<uint8_t> received;
    for (const UniqueFd* file : {&first, &second}) {
        ASSERT_GT(ReadReport(file->Get(), Clock::now() + kWait, received), 0);
        EXPECT_EQ(received, replies[0].report);
    }
}

TEST_F(UhidStack, FullQueueKeepsItsOldestReports) {
    // Catches a reader that expects the newest reports after it fell behind:
    // each open file queues 63 reports, and hidraw drops those that come
    // after, not the old ones.
    UniqueFd file = OpenNode();
    ASSERT_NO_FATAL_FAILURE(Quiet(file.Get()));
    constexpr uint32_t kFirst = 1000;
    for (uint32_t i = 0; i < kHidrawQueueLength + 10; ++i) {
        ASSERT_NO_FATAL_FAILURE(Send(NumberedReport(kFirst + i)));
    }
    const std::vector<std::vector<uint8_t>> queued = ReadQueued(file.Get());
    ASSERT_EQ(queued.size(), kHidrawQueueLength);
    for (uint32_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i], NumberedReport(kFirst + i));
    }
}

TEST_F(UhidStack, ReportsTheDescriptorDoesNotDeclareNeverReachTheReader) {
    // Catches the assumption that a reader sees whatever the device sends:
    // hidraw drops a report shorter than its declared length and one whose
    // report ID the descriptor does not declare, and passes a longer one on
    // at its own length.
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        bool delivered;
    };
    std::vector<uint8_t> shorter = NumberedReport(7);
    shorter.resize(10);
    std::vector<uint8_t> undeclared = NumberedReport(8);
    undeclared[0] = 5;
    std::vector<uint8_t> longer = NumberedReport(9);
    longer.resize(kReportLength + 16, 0x5A);
    const std::vector<Case> cases = {
        {"shorter than declared", shorter, false},
        {"undeclared report ID", undeclared, false},
        {"longer than declared", longer, true},
    };

    UniqueFd file = OpenNode();
    ASSERT_NO_FATAL_FAILURE(Quiet(file.Get()));
    const std::vector<uint8_t> marker = NumberedReport(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Send(c.report));
        ASSERT_NO_FATAL_FAILURE(Send(marker));
        std::vector<std::vector<uint8_t>> expected;
        if (c.delivered) {
            expected.push_back(c.report);
        }
        expected.push_back(marker);
        EXPECT_EQ(ReadQueued(file.Get()), expected);
    }
}

TEST_F(UhidStack, UnplugHangsUpOpenFilesAndReplugBringsTheDeviceBack) {
    // Catches an unplug that a reader would miss or take for a timeout: the
    // open file shows POLLHUP and POLLERR, hands out what it had queued, then
    // read fails with EIO and write with ENODEV; after a replug the device is
    // found and streams again.
    UniqueFd file = OpenNode();
    std::vector<uint8_t> report;
    ASSERT_GT(ReadReport(file.Get(), Clock::now() + kWait, report), 0);
    ASSERT_EQ(m_bridge.Command("unplug"), "unplugged");

    pollfd pfd = {file.Get(), POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, MillisecondsUntil(Clock::now() + kWait)), 1);
    EXPECT_EQ(pfd.revents & (POLLHUP | POLLERR), POLLHUP | POLLERR);
    size_t leftovers = 0;
    ssize_t count;
    while ((count = read(file.Get(), report.data(), report.size())) > 0) {
        ++leftovers;
    }
    EXPECT_EQ(count, -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_LE(leftovers, kHidrawQueueLength);
    report.assign(kReportLength, 0);
    report[0] = kCommandReportId;
    EXPECT_EQ(write(file.Get(), report.data(), report.size()), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(FindHidrawPath(m_bridge.Phys()), "");

    ASSERT_EQ(m_bridge.Command("plug"), "plugged");
    const std::optional<HidrawNode> node = WaitForHidraw(m_bridge.Phys());
    ASSERT_TRUE(node);
    m_node = *node;
    UniqueFd replugged = OpenNode();
    ASSERT_GT(ReadReport(replugged.Get(), Clock::now() + kWait, report), 0);
    EXPECT_EQ(report[0], kOrdinaryReportId);
}

}  // namespace
