// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicelink/DeviceLink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "devicelink/DeviceProtocol.h"
#include "devicelink/OpenFailure.h"
#include "devicelink/Timing.h"
#include "platform/realtime/RealtimeThread.h"

namespace {

constexpr char kFailCreateFile[] = "Fail on CreateFile!";
constexpr char kFailGetAttributes[] = "Fail on HidD_GetAttributes!";
constexpr char kFailGetPreparsedData[] = "Fail on HidD_GetPreparsedData!";
constexpr char kFailGetCaps[] = "Fail on HidP_GetCaps!";
constexpr char kFailAllocation[] = "Out of memory! Allocating m_pInBuf return NULL.";
constexpr char kFailCreateEvents[] = "Fail on creating the reader events!";
constexpr char kFailStartThread[] = "Fail on starting the reader thread!";

// A transfer that failed at once (the device is gone) is tried again after the
// reader's retry pause, not at full speed for the rest of its window.
void PauseAfterFailure(const HidIoResult& result) {
    if (result.status == HidIoResult::Status::Failed) {
        SleepMs(kReadRetryMs);
    }
}

// The backends fail a read with these once the device has been unplugged or
// reset (hidraw: POLLHUP or EIO from read; ENODEV from a vanished node).
bool IsDeviceGone(const HidIoResult& result) {
    return result.status == HidIoResult::Status::Failed &&
           (result.osError == EIO || result.osError == ENODEV || result.osError == ENXIO);
}

// How long each side of the pause handshake watches for the other's answer
// before it sleeps: the request for the acknowledgement, the held-off reader
// for the withdrawal. A simulated transfer is over well within it, and
// waking a sleeping thread costs the waker a system call that can take longer
// than all of the transfer's exchanges on a loaded or virtual machine. Short
// enough that a reader held off through a long transfer soon sleeps.
constexpr auto kHandshakeWatch = std::chrono::microseconds(200);

// Tells the processor that this is a wait loop, so that a sibling hardware
// thread, which may be the one waited for, gets the core meanwhile.
void RelaxInWatch() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Watches until answered() or kHandshakeWatch has passed; true when answered.
template <class Answered>
bool WatchFor(Answered answered) {
    const auto end = std::chrono::steady_clock::now() + kHandshakeWatch;
    while (!answered()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        RelaxInWatch();
    }
    return true;
}

uint32_t MillisecondsSince(uint32_t start) {
    return MillisecondClock() - start;
}

// A read command for the EEPROM bytes from address on; the rest stays zero.
void SetReadCommand(std::span<uint8_t> command, uint8_t address) {
    command[0] = kCommandReportId;
    command[kCommandCodeOffset] = kReadCommand;
    command[kAddressOffset] = address;
    command[kCountOffset] = kReadCommandFlag;
}

}  // namespace

DeviceLink::DeviceLink(HidBackend& backend, uint32_t vendorProductWord)
    : m_backend(backend), m_dwVendorProductWord(vendorProductWord) {}

DeviceLink::~DeviceLink() {
    CloseDevice();
}

void DeviceLink::OnInputReport(std::span<const uint8_t> /*buffer*/, uint32_t /*bytesRead*/) {}
void DeviceLink::OnReaderStart() {}
void DeviceLink::OnDeviceGone() {}
void DeviceLink::OnDeviceOpened() {}

std::string DeviceLink::DeviceSerial() const {
    for (const HidDeviceInfo& device : m_backend.EnumerateDevices()) {
        if (device.path == m_szDevicePath) {
            return device.serial;
        }
    }
    return {};
}
void DeviceLink::OnEepromRead(std::span<const uint8_t> /*bytes*/) {}
void DeviceLink::OnRequestedEepromBytes(std::span<const uint8_t> /*data*/) {}

void DeviceLink::DiscoverDevice() {
    CloseDevice();
    m_szDevicePath[0] = '\0';
    m_pDirectInput = std::make_unique<GameControllerEnumerator>(m_backend);
    m_pDirectInput->EnumAttached([this](const GameControllerInstance& instance) {
        return DeviceEnumCallback(instance, this);
    });
    m_bDeviceReady = false;
    if (m_szDevicePath[0] == '\0') {
        return;
    }
    OpenDevice();
    // Set whatever the open's outcome: the open has told the user of its failure.
    m_bDeviceReady = true;
}

bool DeviceLink::DeviceEnumCallback(const GameControllerInstance& instance, DeviceLink* dialog) {
    uint32_t word = 0;
    if (!GetControllerVidPid(instance, word) || word != dialog->m_dwVendorProductWord) {
        return true;
    }
    ControllerPath path{};
    if (!GetControllerPath(instance, path)) {
        return true;
    }
    // Each UTF-16 unit keeps its low byte; the last position holds the terminator.
    size_t i = 0;
    for (; i + 1 < kControllerPathUnits && path[i] != 0; ++i) {
        dialog->m_szDevicePath[i] = static_cast<char>(path[i] & 0xFF);
    }
    dialog->m_szDevicePath[i] = '\0';
    return false;
}

void DeviceLink::OpenDevice() {
    CloseDevice();
    if (m_szDevicePath[0] == '\0') {
        return;
    }
    m_nLastOpenError = 0;
    int osError = 0;
    m_hDevice = m_backend.Open(m_szDevicePath, osError);
    if (!m_hDevice) {
        m_nLastOpenError = osError;
        ShowDebugMessage(kFailCreateFile, DescribeOpenFailure(osError, m_szDevicePath));
        return;
    }
    if (!m_hDevice->GetAttributes(m_HidAttributes, osError)) {
        // The attributes are not used further: the open goes on.
        m_nLastOpenError = osError;
        ShowDebugMessage(kFailGetAttributes, DescribeOpenFailure(osError, m_szDevicePath));
    }
    if (!HidGetPreparsedData(*m_hDevice, m_pPreparsedData)) {
        AbandonOpen(kFailGetPreparsedData, 0);
        return;
    }
    if (!HidGetCaps(m_pPreparsedData.get(), m_HidCaps)) {
        AbandonOpen(kFailGetCaps, 0);
        return;
    }
    m_nInBufLen = m_HidCaps.InputReportByteLength;
    m_pInBuf.reset(new (std::nothrow) uint8_t[m_nInBufLen]());
    if (!m_pInBuf) {
        AbandonOpen(kFailAllocation, ENOMEM);
        return;
    }
    OnDeviceOpened();
    m_hStopEvent = std::make_unique<Event>(Event::ResetMode::Auto);
    m_hStoppedEvent = std::make_unique<Event>(Event::ResetMode::Auto);
    // Left set by the close or the reports of an earlier connection.
    m_hWakeReaderEvent.Reset();
    m_hFirstReportEvent.Reset();
    if (!m_hStopEvent->IsValid() || !m_hStoppedEvent->IsValid() ||
        !m_hReaderPausedEvent.IsValid() || !m_hResumeReaderEvent.IsValid() ||
        !m_hWakeReaderEvent.IsValid() || !m_hFirstReportEvent.IsValid()) {
        // An event nobody can wait on could never end the reader thread or
        // its hold-off.
        AbandonOpen(kFailCreateEvents, EMFILE);
        return;
    }
    try {
        m_hReaderThread = std::thread(&DeviceLink::ReaderThreadProc, this);
    } catch (const std::system_error& error) {
        AbandonOpen(kFailStartThread, error.code().value());
    }
}

void DeviceLink::AbandonOpen(const char* message, int osError) {
    m_hStopEvent.reset();
    m_hStoppedEvent.reset();
    m_pInBuf.reset();
    m_nInBufLen = 0;
    m_HidCaps = HidCaps{};
    m_hDevice.reset();
    m_nLastOpenError = osError;
    ShowDebugMessage(message, DescribeOpenFailure(osError, m_szDevicePath));
}

void DeviceLink::CloseDevice() {
    if (!m_pInBuf) {
        return;
    }
    m_hStopEvent->Set();
    m_hWakeReaderEvent.Set();
    m_hStoppedEvent->Wait(kCloseWaitMs);
    // Whatever the wait said, nothing the thread touches is released before it
    // has ended; the stop wakes a waiting read at once, so this is quick.
    m_hReaderThread.join();
    // A reply still awaited would come on this file, which goes now.
    m_bRequestAwaited = false;
    m_hDevice.reset();
    m_hStoppedEvent.reset();
    m_hStopEvent.reset();
    m_pInBuf.reset();
    m_nInBufLen = 0;
}

bool DeviceLink::ProbeDevicePresent() {
    int osError = 0;
    // The file opened here closes again at the end of the statement.
    return m_backend.Open(m_szDevicePath, osError) != nullptr;
}

bool DeviceLink::WaitForFirstReport(uint32_t timeoutMs) {
    return IsConnected() && m_hFirstReportEvent.Wait(timeoutMs);
}

void DeviceLink::ReaderThreadProc() {
    RaiseReaderPriority();
    const uint32_t length = m_nInBufLen;
    const std::unique_ptr<uint8_t[]> own(new (std::nothrow) uint8_t[length]());
    if (!own) {
        m_hStoppedEvent->Set();
        return;
    }
    const std::span<uint8_t> buffer(own.get(), length);
    OnReaderStart();
    m_bReaderPaused = false;
    bool goneReported = false;
    bool firstReportPassed = false;
    Event* const wakers[] = {m_hStopEvent.get(), &m_hWakeReaderEvent};
    for (;;) {
        if (m_bPauseReader) {
            if (HoldOff()) {
                break;
            }
            // Look at the request again before reading: a transfer that came
            // in meanwhile may already have taken the acknowledgement.
            continue;
        }
        const HidIoResult result =
            m_hDevice->ReadYielding(buffer, &m_hWakeReaderEvent, m_readerRead);
        if (result.status == HidIoResult::Status::Stopped) {
            // Woken by the close or by a pause request: the stop tells which.
            if (m_hStopEvent->TryTake()) {
                break;
            }
            continue;
        }
        if (result.Done()) {
            std::copy(buffer.begin(), buffer.end(), m_pInBuf.get());
            const uint32_t bytes = std::min(result.bytes, length);
            if (bytes > kDataOffset && buffer[0] == kReplyReportId &&
                m_bRequestAwaited.exchange(false)) {
                OnRequestedEepromBytes(buffer.subspan(kDataOffset, bytes - kDataOffset));
            }
            OnInputReport(std::span<const uint8_t>(m_pInBuf.get(), length), bytes);
            if (!firstReportPassed) {
                firstReportPassed = true;
                m_hFirstReportEvent.Set();
            }
            continue;
        }
        if (!goneReported && IsDeviceGone(result)) {
            goneReported = true;
            OnDeviceGone();
        }
        if (WaitForAny(wakers, kReadRetryMs) == 0) {
            break;
        }
    }
    // A reader that has ended answers no request: a transfer must not take
    // its last read for idle.
    m_readerRead.idle = false;
    m_hStoppedEvent->Set();
}

bool DeviceLink::HoldOff() {
    // A withdrawal from an earlier request that this reader never saw would
    // only wake it for nothing. The wake of the read is left as it is: the
    // close sets it after the stop, and the read, which hears only the wake,
    // must still hear the close when this hold-off ends at once.
    m_hResumeReaderEvent.Reset();
    m_bReaderPaused = true;
    Event* const wakers[] = {m_hStopEvent.get(), &m_hResumeReaderEvent};
    bool stopped = false;
    while (m_bPauseReader && !stopped) {
        // Also answers a request raised again before this hold-off saw the
        // last one withdrawn.
        const uint32_t answered = m_nPauseRequest;
        m_nPauseAcknowledged = answered;
        // After the answer: a requester watching for it need not wait for this call.
        m_hReaderPausedEvent.Set();
        // A transfer that ends within the watch withdraws its request without
        // having to wake this thread. Not on the requester's processor: this
        // thread's priority would keep the requester from running meanwhile.
        const auto withdrawnOrRaisedAgain = [&] {
            return !m_bPauseReader || m_nPauseRequest != answered;
        };
        const int processor = CurrentProcessor();
        const bool watch = processor >= 0 && processor != m_nRequesterProcessor;
        if (!watch || !WatchFor(withdrawnOrRaisedAgain)) {
            stopped = WaitForAny(wakers, kWaitForever) == 0;
        }
    }
    m_hReaderPausedEvent.Reset();
    m_bReaderPaused = false;
    return stopped;
}

bool DeviceLink::PauseReader() {
    // Numbered before the flag goes up, so that a reader that sees the flag
    // sees the number too.
    const uint32_t request = m_nPauseRequest + 1;
    m_nPauseRequest = request;
    m_nRequesterProcessor = CurrentProcessor();
    m_bPauseReader = true;
    // A reader waiting in its read with nothing taken takes nothing now that
    // the request is up: it need not be woken to say so.
    if (m_readerRead.idle) {
        return true;
    }
    m_hWakeReaderEvent.Set();
    // Only the hold-off that answers this request counts: one that is just
    // ending still shows the flag and the event of the last. A reader that
    // went back to waiting since the request went up counts too.
    const auto answered = [&] { return m_nPauseAcknowledged == request || m_readerRead.idle; };
    // The woken reader answers within microseconds: watching for it that
    // long spares the transfer a wake-up of its own, which on a loaded
    // machine can cost more than all of the transfer's exchanges.
    if (WatchFor(answered)) {
        return true;
    }
    // Without a connection nobody sets the event: the wait runs out, as for
    // a reader that never gets to hold off.
    const PollDeadline deadline(kPauseAcknowledgeTimeoutMs);
    while (!answered()) {
        const int left = deadline.PollMs();
        if (left == 0 || !m_hReaderPausedEvent.Wait(static_cast<uint32_t>(left))) {
            return answered();
        }
        if (!answered()) {
            // The event of a hold-off that is ending: its successor follows at once.
            std::this_thread::yield();
        }
    }
    return true;
}

void DeviceLink::ResumeReader() {
    m_bPauseReader = false;
    // Reports came while the reader waited held off, and it was not woken
    // for them.
    if (m_readerRead.wakeOwed.exchange(false)) {
        m_hWakeReaderEvent.Set();
    }
    // The hold-off shows itself before it looks at the request, so a reader
    // not shown here sees the request withdrawn and does not wait.
    if (m_bReaderPaused) {
        m_hResumeReaderEvent.Set();
    }
}

void DeviceLink::CountReply(std::span<const uint8_t> reply, uint32_t bytesRead) {
    if (bytesRead > 0 && !reply.empty() && reply[0] == kReplyReportId && m_nUnansweredReads > 0) {
        --m_nUnansweredReads;
    }
}

void DeviceLink::AwaitUnansweredReplies(std::span<uint8_t> reply) {
    for (;;) {
        const uint32_t waited = MillisecondsSince(m_dwLastReadCommandTime);
        if (m_nUnansweredReads == 0 || waited >= kLateReplyMs) {
            break;
        }
        std::fill_n(reply.begin(), std::min<size_t>(1, reply.size()), 0);
        const HidIoResult read =
            m_hDevice->Read(reply, std::min(kLateReplyMs - waited, kReadTransferWaitMs), nullptr);
        CountReply(reply, read.Done() ? read.bytes : 0);
        PauseAfterFailure(read);
    }
    // Whatever has not come by now is lost.
    m_nUnansweredReads = 0;
}

void DeviceLink::DrainWaitingReports(std::span<uint8_t> reply) {
    // While the reader held off, ordinary reports filled the device file's
    // queue; a full queue drops the next report, which would be our reply.
    // Bounded: a device sending faster than we read could keep it busy.
    for (uint32_t n = 0; n < kMaxDrainedReports; ++n) {
        std::fill_n(reply.begin(), std::min<size_t>(1, reply.size()), 0);
        const HidIoResult read = m_hDevice->Read(reply, 0, nullptr);
        if (!read.Done()) {
            return;
        }
        CountReply(reply, read.bytes);
    }
}

bool DeviceLink::ReadEeprom(uint32_t address, uint32_t count, std::span<uint8_t> bytes) {
    if (count > bytes.size()) {
        std::fill(bytes.begin(), bytes.end(), 0);
        return false;
    }
    const std::span<uint8_t> wanted = bytes.first(count);
    std::fill(wanted.begin(), wanted.end(), 0);
    if (!PauseReader()) {
        ResumeReader();
        return false;
    }
    const uint32_t commandLength = m_HidCaps.OutputReportByteLength;
    std::vector<uint8_t> command(commandLength, 0);
    std::vector<uint8_t> reply(m_HidCaps.InputReportByteLength, 0);
    // The reply to a request may still come: it is passed over like that of
    // a read command of our own. The reader holds off, so it takes none now.
    if (m_bRequestAwaited.exchange(false)) {
        ++m_nUnansweredReads;
        m_nUnansweredAddress = m_nRequestAddress;
        m_dwLastReadCommandTime = m_dwRequestTime;
    }
    DrainWaitingReports(reply);
    uint32_t received = 0;
    // A report too short for the command's four bytes cannot ask anything.
    for (uint32_t attempt = 0;
         attempt < kReadAttempts && received < count && commandLength >= kDataOffset; ++attempt) {
        const auto asked = static_cast<uint8_t>(address + received);
        SetReadCommand(command, asked);
        if (asked != m_nUnansweredAddress) {
            AwaitUnansweredReplies(reply);
        }
        // Whether or not the command went out, the attempt waits for a reply.
        const uint32_t commandOpened = MillisecondClock();
        do {
            const HidIoResult sent = m_hDevice->Write(command, kReadTransferWaitMs);
            if (sent.Done() && sent.bytes > 0) {
                ++m_nUnansweredReads;
                m_nUnansweredAddress = asked;
                m_dwLastReadCommandTime = MillisecondClock();
            }
            if (sent.Done() && sent.bytes == commandLength) {
                break;
            }
            PauseAfterFailure(sent);
        } while (MillisecondsSince(commandOpened) < kCommandWindowMs);

        // A reply of the command's length counts at once; once the window has
        // closed, whatever the last try left counts too.
        uint32_t taken = 0;
        const uint32_t replyOpened = MillisecondClock();
        for (;;) {
            std::fill_n(reply.begin(), std::min<size_t>(2, reply.size()), 0);
            const HidIoResult read = m_hDevice->Read(reply, kReadTransferWaitMs, nullptr);
            taken = read.Done() ? std::min<uint32_t>(read.bytes, reply.size()) : 0;
            CountReply(reply, taken);
            if (taken == commandLength && reply[0] == kReplyReportId) {
                break;
            }
            if (MillisecondsSince(replyOpened) >= kReplyWindowMs) {
                break;
            }
            PauseAfterFailure(read);
        }
        if (taken > kDataOffset && reply[0] == kReplyReportId) {
            for (uint32_t i = kDataOffset; i < taken && received < count; ++i) {
                wanted[received++] = reply[i];
            }
        }
    }
    const bool complete = received >= count;
    if (!complete) {
        std::fill(wanted.begin(), wanted.end(), 0);
    } else if (m_bCompletionStep) {
        OnEepromRead(wanted);
    }
    ResumeReader();
    return complete;
}

bool DeviceLink::RequestEepromBytes(uint32_t address) {
    const uint32_t commandLength = m_HidCaps.OutputReportByteLength;
    if (!IsConnected() || commandLength < kDataOffset) {
        return false;
    }
    std::vector<uint8_t> command(commandLength, 0);
    SetReadCommand(command, static_cast<uint8_t>(address));
    m_nRequestAddress = static_cast<uint8_t>(address);
    m_dwRequestTime = MillisecondClock();
    // Raised before the command goes out: the reply can come before the
    // write returns.
    m_bRequestAwaited = true;
    const HidIoResult sent = m_hDevice->Write(command, kReadTransferWaitMs);
    if (!sent.Done() || sent.bytes == 0) {
        m_bRequestAwaited = false;
        return false;
    }
    return true;
}

bool DeviceLink::ReadEepromForCheck(uint32_t address, uint32_t count, std::span<uint8_t> bytes) {
    m_bCompletionStep = false;
    const bool bRead = ReadEeprom(address, count, bytes);
    m_bCompletionStep = true;
    return bRead;
}

bool DeviceLink::WriteEeprom(uint32_t address, uint32_t count, std::span<const uint8_t> bytes) {
    const uint32_t commandLength = m_HidCaps.OutputReportByteLength;
    // Outside these lengths the data count would not fit its byte: the write
    // would send nothing useful or never end.
    if (!IsConnected() || count > bytes.size() || commandLength < kMinReportLength ||
        commandLength > kMaxReportLength) {
        return false;
    }
    const uint32_t chunk = commandLength - kDataOffset;
    m_bPauseReader = true;
    std::vector<uint8_t> command(commandLength);
    bool allSent = true;
    for (uint32_t offset = 0; offset < count; offset += chunk) {
        SleepMs(kWriteCommandGapMs);
        const uint32_t n = std::min(chunk, count - offset);
        std::fill(command.begin(), command.end(), 0);
        command[0] = kCommandReportId;
        command[kCommandCodeOffset] = kWriteCommand;
        command[kAddressOffset] = static_cast<uint8_t>(address + offset);
        command[kCountOffset] = static_cast<uint8_t>(n);
        std::copy_n(bytes.begin() + offset, n, command.begin() + kDataOffset);
        // A chunk that fails is not sent again: the rest still goes out.
        const HidIoResult sent = m_hDevice->Write(command, kWriteTransferWaitMs);
        allSent = allSent && sent.Done() && sent.bytes == commandLength;
    }
    ResumeReader();
    return allSent;
}
