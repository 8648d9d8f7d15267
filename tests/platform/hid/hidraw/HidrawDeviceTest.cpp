// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/sync/Event.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Status = HidIoResult::Status;

// A device on one end of a datagram socket pair, which keeps report
// boundaries like a hidraw file; the test plays the kernel on the other end.
class SocketDevice {
public:
    explicit SocketDevice(bool numberedReports) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        device = std::make_unique<HidrawDevice>(fds[0], numberedReports);
        m_peer = fds[1];
    }
    ~SocketDevice() { ClosePeer(); }

    void Deliver(const Bytes& report) const {
        ASSERT_EQ(send(m_peer, report.data(), report.size(), 0),
                  static_cast<ssize_t>(report.size()));
    }
    Bytes Received() const {
        Bytes bytes(512);
        const ssize_t n = recv(m_peer, bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }
    void ClosePeer() {
        if (m_peer >= 0) {
            close(m_peer);
            m_peer = -1;
        }
    }

    std::unique_ptr<HidrawDevice> device;

private:
    int m_peer = -1;
};

// Catches the report ID byte lost or doubled, a short report not zero-padded
// (the device link reads every position of the buffer), a byte count that is
// the buffer's rather than the report's, and a long report split so that its
// tail comes back as the next report.
TEST(HidrawDeviceTest, ReadsOneReportInTheBufferForm) {
    const struct {
        const char* name;
        bool numbered;
        Bytes delivered;  // as the kernel hands them over
        size_t bufferSize;
        Bytes expected;  // the whole buffer after the read
        uint32_t bytes;
    } cases[] = {
        {"numbered, full length", true, {3, 0x10, 0x20, 0x30}, 4, {3, 0x10, 0x20, 0x30}, 4},
        {"numbered, short", true, {2, 0x55}, 5, {2, 0x55, 0, 0, 0}, 2},
        {"unnumbered gets a 0 before it", false, {0x10, 0x20}, 4, {0, 0x10, 0x20, 0}, 3},
        {"numbered, cut at the buffer", true, {3, 1, 2, 3, 4, 5, 6}, 4, {3, 1, 2, 3}, 4},
        {"unnumbered, cut at the buffer", false, {1, 2, 3, 4}, 3, {0, 1, 2}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketDevice link(c.numbered);
        link.Deliver(c.delivered);
        link.Deliver({c.numbered ? uint8_t{9} : uint8_t{0x99}});
        Bytes buffer(c.bufferSize, 0xAA);
        const HidIoResult r = link.device->Read(buffer, 1000, nullptr);
        ASSERT_EQ(r.status, Status::Done);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(buffer, c.expected);

        const HidIoResult next = link.device->Read(buffer, 1000, nullptr);
        ASSERT_EQ(next.status, Status::Done);
        EXPECT_EQ(buffer[c.numbered ? 0 : 1], c.numbered ? 9 : 0x99) << "the next report";
    }
}

// Whether the thread sleeps in the kernel, as /proc tells it.
bool IsSleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const size_t commEnd = line.rfind(')');
    return commEnd != std::string::npos && commEnd + 2 < line.size() && line[commEnd + 2] == 'S';
}

// Catches a waiting read that does not watch the stop event (the close would
// wait out its full time for the reader thread), or that leaves the signal
// for the next read to trip over.
TEST(HidrawDeviceTest, StopEndsAWaitingReadAtOnce) {
    SocketDevice link(true);
    Event stop(Event::ResetMode::Auto);
    Bytes buffer(8);
    std::promise<pid_t> reader;
    auto read = std::async(std::launch::async, [&] {
        reader.set_value(gettid());
        return link.device->Read(buffer, 60000, &stop);
    });
    // Set the stop only once the read waits in poll(), not before it starts.
    const pid_t tid = reader.get_future().get();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!IsSleeping(tid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    stop.Set();
    const bool ended = read.wait_for(10s) == std::future_status::ready;
    if (!ended) {
        link.Deliver({1, 2});  // end the read rather than wait out its minute
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(read.get().status, Status::Stopped);
    EXPECT_FALSE(stop.TryTake());

    link.Deliver({1, 2});
    EXPECT_EQ(link.device->Read(buffer, 1000, &stop).status, Status::Done);
}

// Catches a yielding read that takes a report while its reports are claimed
// (the kernel wakes it for every report; it must leave them to the claimer),
// and one that does not show itself idle while it waits.
TEST(HidrawDeviceTest, AYieldingReadTakesNothingWhileClaimed) {
    SocketDevice link(true);
    std::atomic<bool> claimed{true};
    YieldingRead yielding(claimed);
    Event stop(Event::ResetMode::Auto);
    Bytes buffer(8);
    link.Deliver({1, 0x42});
    EXPECT_EQ(link.device->ReadYielding(buffer, &stop, yielding).status, Status::Stopped);
    EXPECT_TRUE(yielding.idle);
    EXPECT_EQ(link.device->Read(buffer, 0, nullptr).status, Status::Done);
    EXPECT_EQ(buffer[1], 0x42);

    claimed = false;
    link.Deliver({1, 0x43});
    EXPECT_EQ(link.device->ReadYielding(buffer, &stop, yielding).status, Status::Done);
    EXPECT_EQ(buffer[1], 0x43);
    EXPECT_FALSE(yielding.idle);
}

// Catches a read that waits past its time limit or reports the timeout as a
// failure (the EEPROM transfer tells the two apart).
TEST(HidrawDeviceTest, ReadTimesOutWhenNoReportComes) {
    SocketDevice link(true);
    Event stop(Event::ResetMode::Auto);
    Bytes buffer(8);
    EXPECT_EQ(link.device->Read(buffer, 20, &stop).status, Status::TimedOut);
    EXPECT_EQ(link.device->Read(buffer, 0, nullptr).status, Status::TimedOut);
}

// Catches an unplug taken for a timeout or an empty report, and reports that
// came before the unplug being thrown away.
TEST(HidrawDeviceTest, UnplugFailsTheReadAfterTheQueuedReports) {
    SocketDevice link(true);
    link.Deliver({1, 0x42});
    link.ClosePeer();
    Bytes buffer(4);
    EXPECT_EQ(link.device->Read(buffer, 1000, nullptr).status, Status::Done);
    const HidIoResult gone = link.device->Read(buffer, 1000, nullptr);
    EXPECT_EQ(gone.status, Status::Failed);
    EXPECT_EQ(gone.osError, EIO);
}

// Catches a write that changes the report (byte 0 is the report number the
// kernel sends it as) or miscounts what the device took.
TEST(HidrawDeviceTest, WritePassesTheReportThrough) {
    SocketDevice link(false);
    const Bytes report = {0, 0x80, 0x12, 0x03, 0xA1, 0xA2, 0xA3};
    const HidIoResult r = link.device->Write(report, 1000);
    ASSERT_EQ(r.status, Status::Done);
    EXPECT_EQ(r.bytes, report.size());
    EXPECT_EQ(link.Received(), report);
}

}  // namespace
