// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/windows/WindowsHidBackend.h"
#include "platform/os/WindowsErrors.h"
#include "platform/sync/Event.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kInputLength = 8;
constexpr uint16_t kOutputLength = 6;

// A message pipe stands in for the HID device file: like it, each read takes
// one whole message, reads wait overlapped until one comes, and a close of the
// far end fails the reads outstanding. The test plays the device at the far end.
class PipeDevice {
public:
    PipeDevice() {
        static int counter = 0;
        const std::wstring name = L"\\\\.\\pipe\\vyrn-hid-test-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++counter);
        m_far = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096,
                                 4096, 0, nullptr);
        HANDLE own = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        DWORD mode = PIPE_READMODE_MESSAGE;
        SetNamedPipeHandleState(own, &mode, nullptr, nullptr);
        device = std::make_unique<WindowsHidDevice>(own, kInputLength, kOutputLength);
    }
    ~PipeDevice() { Unplug(); }

    void Send(const Bytes& report) {
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(m_far, report.data(), static_cast<DWORD>(report.size()), &written, nullptr));
    }
    Bytes Receive() {
        Bytes message(64);
        DWORD read = 0;
        EXPECT_TRUE(
            ReadFile(m_far, message.data(), static_cast<DWORD>(message.size()), &read, nullptr));
        message.resize(read);
        return message;
    }
    void Unplug() {
        if (m_far != INVALID_HANDLE_VALUE) {
            CloseHandle(m_far);
            m_far = INVALID_HANDLE_VALUE;
        }
    }

    std::unique_ptr<WindowsHidDevice> device;

private:
    HANDLE m_far = INVALID_HANDLE_VALUE;
};

// Catches an overlapped read that returns before its report came, copies the
// wrong part or length, leaves stale bytes behind the report, or loses a
// report to a read that was cancelled at its time limit; a stop that does not
// end a pending read (a close would wait on the device), or that is not taken;
// and a gone device told as anything but a failure.
TEST(WindowsHidDeviceTest, ReadsOneReportOrEndsAsAskedWithNothingOutstanding) {
    enum class Before { Nothing, Report, Stop, StopLater, Unplug };
    const struct {
        const char* what;
        Before before;
        size_t bufferSize;
        HidIoResult::Status status;
        uint32_t bytes;
    } cases[] = {
        {"a report in time", Before::Report, 10, HidIoResult::Status::Done, 8},
        {"a report cut to the buffer", Before::Report, 4, HidIoResult::Status::Done, 4},
        {"no report", Before::Nothing, 10, HidIoResult::Status::TimedOut, 0},
        {"a stop before the read", Before::Stop, 10, HidIoResult::Status::Stopped, 0},
        {"a stop during the read", Before::StopLater, 10, HidIoResult::Status::Stopped, 0},
        {"the device gone", Before::Unplug, 10, HidIoResult::Status::Failed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PipeDevice pipe;
        Event stop(Event::ResetMode::Auto);
        const Bytes report = {0x01, 2, 3, 4, 5, 6, 7, 8};
        if (c.before == Before::Report) {
            pipe.Send(report);
        } else if (c.before == Before::Stop) {
            stop.Set();
        } else if (c.before == Before::Unplug) {
            pipe.Unplug();
        }
        std::thread stopper;
        if (c.before == Before::StopLater) {
            stopper = std::thread([&] { stop.Set(); });
        }
        Bytes buffer(c.bufferSize, 0xEE);
        const uint32_t limitMs = c.before == Before::StopLater ? kWaitForever : 50;
        const HidIoResult result = pipe.device->Read(buffer, limitMs, &stop);
        if (stopper.joinable()) {
            stopper.join();
        }
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_FALSE(stop.TryTake());  // taken by the read, or never set
        if (c.status == HidIoResult::Status::Done) {
            const Bytes expected(report.begin(), report.begin() + c.bytes);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.bytes), expected);
            EXPECT_EQ(Bytes(buffer.begin() + c.bytes, buffer.end()),
                      Bytes(buffer.size() - c.bytes, 0));
        }
        if (c.status == HidIoResult::Status::Failed) {
            EXPECT_NE(result.osError, 0);
        }
        if (c.before == Before::Nothing || c.before == Before::StopLater) {
            // The cancelled read took nothing: the next report goes to the next read.
            pipe.Send(report);
            Bytes next(10);
            const HidIoResult again = pipe.device->Read(next, 5000, &stop);
            EXPECT_EQ(again.status, HidIoResult::Status::Done);
            EXPECT_EQ(Bytes(next.begin(), next.begin() + 8), report);
        }
    }
}

// Catches a write that sends another length than the system takes (the HID
// class driver refuses all others), stale bytes after a short report, a count
// of bytes the caller did not give, and a report too long taken as done.
TEST(WindowsHidDeviceTest, WritesOneOutputReportOfTheOutputLength) {
    const struct {
        const char* what;
        Bytes report;
        HidIoResult::Status status;
        Bytes sent;
    } cases[] = {
        {"the whole length",
         {0x02, 1, 2, 3, 4, 5},
         HidIoResult::Status::Done,
         {0x02, 1, 2, 3, 4, 5}},
        {"a short report", {0x02, 9}, HidIoResult::Status::Done, {0x02, 9, 0, 0, 0, 0}},
        {"too long", {0x02, 1, 2, 3, 4, 5, 6}, HidIoResult::Status::Failed, {}},
        {"empty", {}, HidIoResult::Status::Failed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PipeDevice pipe;
        const HidIoResult result = pipe.device->Write(c.report, 1000);
        EXPECT_EQ(result.status, c.status);
        if (c.status == HidIoResult::Status::Done) {
            EXPECT_EQ(result.bytes, c.report.size());
            EXPECT_EQ(pipe.Receive(), c.sent);
        } else {
            EXPECT_EQ(result.osError, EINVAL);
        }
    }
    PipeDevice gone;
    gone.Unplug();
    const HidIoResult result = gone.device->Write(Bytes{0x02, 1}, 1000);
    EXPECT_EQ(result.status, HidIoResult::Status::Failed);
    EXPECT_NE(result.osError, 0);
}

// Catches a Windows error told in words that do not fit it: a sharing
// violation must read as "busy" (another program holds the device), an
// unplugged device as gone, as the same failures do on Linux.
TEST(WindowsErrorsTest, TellsTheSystemsErrorsAsTheErrnoOfTheSameFailure) {
    const struct {
        DWORD windowsError;
        int expected;
    } cases[] = {
        {ERROR_SUCCESS, 0},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EBUSY},
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_DEVICE_NOT_CONNECTED, ENODEV},
        {ERROR_DEV_NOT_EXIST, ENODEV},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_OPERATION_ABORTED, ECANCELED},
        {ERROR_GEN_FAILURE, EIO},
        {ERROR_CRC, EIO},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrnoOfWindowsError(c.windowsError), c.expected) << c.windowsError;
    }
}

// Catches an open of a path that is not there taken as done, or told as
// anything but gone.
TEST(WindowsHidBackendTest, OpenOfAMissingDeviceFailsWithItsReason) {
    WindowsHidBackend backend;
    int osError = 0;
    EXPECT_EQ(
        backend.Open("\\\\?\\hid#vid_5e1c&pid_7b31#missing#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                     osError),
        nullptr);
    EXPECT_TRUE(osError == ENOENT || osError == ENODEV) << osError;
}

}  // namespace
