// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "platform/gamectrl/GameControllers.h"
#include "platform/hid/HidDevice.h"
#include "platform/sync/Event.h"

// The link to one calibrated device: finding it among the attached game
// controllers, the HID connection with its reader thread, and the EEPROM
// transfers. Each program's dialog derives from it and fills in the hooks.
//
// Threads: every operation runs on the user-interface thread; the reader
// thread exists while a connection is open and runs OnReaderStart and
// OnInputReport. A derived class must call CloseDevice() in its own
// destructor, before its members go: the reader thread may be inside one of
// its hooks until the close has ended it. The destructor here closes too, but
// only as a last resort, when the derived part is already gone.
class DeviceLink {
public:
    // vendorProductWord: (product ID << 16) | vendor ID of the device looked for.
    DeviceLink(HidBackend& backend, uint32_t vendorProductWord);
    virtual ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Closes any connection, looks for the first attached game controller with
    // our vendor/product word whose path can be read, and opens it. Afterwards
    // m_szDevicePath names it (empty when none), m_bDeviceReady says whether
    // one was found (also when its open failed), and a connection is open when
    // the open succeeded. A search that finds nothing reports nothing.
    void DiscoverDevice();

    // Opens a connection on m_szDevicePath and starts the reader thread. Each
    // failure shows its "Debug" message; after any failure but that of the
    // attributes no connection is open.
    void OpenDevice();

    // Stops the reader thread, waits until it has ended, and releases the
    // connection. Does nothing when none is open.
    void CloseDevice();

    // True when m_szDevicePath can be opened now; leaves nothing open.
    bool ProbeDevicePresent();

    // Waits at most timeoutMs until the reader thread has passed the first
    // report of the open connection to OnInputReport; true once it has. Without
    // a connection it returns false at once.
    bool WaitForFirstReport(uint32_t timeoutMs);

    // Reads count EEPROM bytes from address on (taken modulo 256) into
    // bytes[0..count-1], holding the reader thread off meanwhile. On success
    // OnEepromRead runs with the bytes before the reader goes on; on failure
    // the bytes are zero (the whole of bytes when count does not fit it).
    bool ReadEeprom(uint32_t address, uint32_t count, std::span<uint8_t> bytes);

    // The same read without the completion step: the backup before a
    // calibration write and the check after it are not the user's READ EEPROM.
    bool ReadEepromForCheck(uint32_t address, uint32_t count, std::span<uint8_t> bytes);

    // Sends one read command for the EEPROM bytes from address on without
    // holding the reader off: the reader thread passes the reply's data bytes
    // to OnRequestedEepromBytes, if a reply comes. Nothing waits for it, so
    // a device that does not answer costs nothing and no report is lost. A
    // ReadEeprom that follows before the reply came passes it over. False
    // when no connection is open or the command did not go out.
    bool RequestEepromBytes(uint32_t address);

    // Writes bytes[0..count-1] to the EEPROM from address on, in commands of
    // OutputReportByteLength - 4 data bytes, one every kWriteCommandGapMs.
    // True when every command went out whole; false, and nothing sent, when no
    // connection is open or the report length cannot carry a write command.
    bool WriteEeprom(uint32_t address, uint32_t count, std::span<const uint8_t> bytes);

    bool IsConnected() const { return m_pInBuf != nullptr; }
    bool IsDeviceReady() const { return m_bDeviceReady; }
    const char* DevicePath() const { return m_szDevicePath; }
    // The serial number the device found last reports; empty when it reports
    // none or is no longer listed.
    std::string DeviceSerial() const;
    // How the other tools reach this device: see HidBackend::ReachOptions.
    std::vector<std::string> ReachOptions() const { return m_backend.ReachOptions(); }
    const HidCaps& Caps() const { return m_HidCaps; }
    // errno of the last step that failed in the last open (kept for the
    // message that tells the user why); 0 when none did.
    int LastOpenError() const { return m_nLastOpenError; }

protected:
    // Called once per attached game controller, in listing order; returns true
    // to go on with the next one, false when the device has been found.
    static bool DeviceEnumCallback(const GameControllerInstance& instance, DeviceLink* dialog);

    // The reader thread: reads every input report into m_pInBuf and passes it
    // to OnInputReport; holds off while m_bPauseReader is set. A pause request
    // ends a read that waits for a report, as the stop does, or, where the
    // backend's read can yield, finds the reader held off already.
    void ReaderThreadProc();

    // Reader thread, after each report: buffer is m_pInBuf with its
    // m_nInBufLen bytes (the report, zero after a shorter one); bytesRead is
    // the report's own length, at most m_nInBufLen.
    virtual void OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead);
    // Reader thread, after its buffer is ready and before its first read.
    virtual void OnReaderStart();
    // Reader thread, once per connection: a read failed because the device is
    // gone. The reader goes on trying until the close ends it; a widget must
    // not be touched from here, the dialog posts to its own thread.
    virtual void OnDeviceGone();
    // User-interface thread, once the open has its buffer and before the
    // reader thread starts.
    virtual void OnDeviceOpened();
    // Reader thread: the data bytes of the reply to RequestEepromBytes.
    virtual void OnRequestedEepromBytes(std::span<const uint8_t> data);
    // User-interface thread, after a successful EEPROM read, while the reader
    // thread is still held off.
    virtual void OnEepromRead(std::span<const uint8_t> bytes);
    // The modal "Debug" message box with an OK button; returns once dismissed.
    // detail, when not empty, says why the open failed and what to do.
    virtual void ShowDebugMessage(const std::string& text, const std::string& detail) = 0;

    char m_szDevicePath[kControllerPathUnits] = {};
    std::unique_ptr<GameControllerEnumerator> m_pDirectInput;  // made by the last discovery
    HidAttributes m_HidAttributes;
    std::unique_ptr<HidPreparsedData> m_pPreparsedData;
    HidCaps m_HidCaps;
    std::unique_ptr<HidDevice> m_hDevice;
    // The last input report; a connection is open exactly while it is set.
    std::unique_ptr<uint8_t[]> m_pInBuf;
    uint32_t m_nInBufLen = 0;
    std::unique_ptr<Event> m_hStopEvent;     // auto-reset: ends the reader thread
    std::unique_ptr<Event> m_hStoppedEvent;  // auto-reset: set by the reader thread at its end
    std::thread m_hReaderThread;
    std::atomic<bool> m_bDeviceReady{false};
    std::atomic<bool> m_bPauseReader{false};   // an EEPROM transfer asks the reader to hold off
    std::atomic<bool> m_bReaderPaused{false};  // the reader holds off and has no read outstanding
    // The reader's read, which takes no report while m_bPauseReader is set:
    // a reader that waits in it with nothing taken counts as held off at once.
    YieldingRead m_readerRead{m_bPauseReader};
    int m_nLastOpenError = 0;

    // The pause handshake of the EEPROM transfers. PauseReader raises the
    // request and waits at most kPauseAcknowledgeTimeoutMs for the reader to
    // hold off; ResumeReader withdraws it and wakes a held-off reader.
    bool PauseReader();
    void ResumeReader();

private:
    // Ends an open that cannot go on: shows its message and leaves no connection.
    void AbandonOpen(const char* message, int osError);
    // The reader, asked to hold off: acknowledges, then sleeps until the
    // request is withdrawn or the stop comes. True when stopped.
    bool HoldOff();

    // The pause handshake's wake-ups, so that neither side looks at the flags
    // in a loop for longer than a brief watch. Set exactly while
    // m_bReaderPaused is: an EEPROM read waits on it for the acknowledgement,
    // and a request raised again before the reader has left its hold-off
    // finds it still set.
    Event m_hReaderPausedEvent{Event::ResetMode::Manual};
    // Set when a request is withdrawn; a held-off reader waits on it and the stop.
    Event m_hResumeReaderEvent{Event::ResetMode::Auto};
    // Set by the close (after the stop) and by a pause request: the reader's
    // waiting read ends at once instead of on the device's next report, which
    // at a slow report rate would hold every EEPROM read up for its period.
    Event m_hWakeReaderEvent{Event::ResetMode::Auto};
    // The pause request a transfer raised last, numbered by the transfers, and
    // the one the reader's hold-off last answered: a transfer goes on only on
    // the answer to its own request.
    std::atomic<uint32_t> m_nPauseRequest{0};
    std::atomic<uint32_t> m_nPauseAcknowledged{0};
    // The processor the last EEPROM read raised its request on.
    std::atomic<int> m_nRequesterProcessor{-1};
    // Set by the reader once the connection's first report has been processed.
    Event m_hFirstReportEvent{Event::ResetMode::Manual};

    // A reply can come late, and nothing in it tells which read command it
    // answers: a read asks for a new address only once no earlier command
    // can still be answered. These keep count of the commands still waiting.
    void CountReply(std::span<const uint8_t> reply, uint32_t bytesRead);
    // Passes over the replies still to come for the last address asked, until
    // all have come or the last command is kLateReplyMs old.
    void AwaitUnansweredReplies(std::span<uint8_t> reply);
    // Reads what waits in the device file's queue, replies counted, before a
    // read's first command.
    void DrainWaitingReports(std::span<uint8_t> reply);
    static constexpr uint32_t kMaxDrainedReports = 256;

    HidBackend& m_backend;
    bool m_bCompletionStep = true;  // false while ReadEepromForCheck reads
    const uint32_t m_dwVendorProductWord;
    // Read commands sent without a reply seen so far, all for one address,
    // and when the last of them went out (user-interface thread only). The
    // count outlives a read: a reply can arrive during the next one.
    uint32_t m_nUnansweredReads = 0;
    uint8_t m_nUnansweredAddress = 0;
    uint32_t m_dwLastReadCommandTime = 0;
    // A RequestEepromBytes command whose reply the reader has not seen yet:
    // set by the user-interface thread, taken by the reader, or by a read
    // while the reader holds off. Its address and when it went out.
    std::atomic<bool> m_bRequestAwaited{false};
    uint8_t m_nRequestAddress = 0;
    uint32_t m_dwRequestTime = 0;
};
