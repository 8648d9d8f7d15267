// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/HidDevice.h"

// An open HID device on Windows: a file of the HID class driver opened for
// overlapped I/O. Each ReadFile takes one input report of the device's input
// length, its report ID (0 without IDs) in byte 0; each WriteFile gives one
// output report of the output length. Reads and writes have events of their
// own, so one thread may read while another writes.
class WindowsHidDevice : public HidDevice {
public:
    // Takes ownership of handle, opened with FILE_FLAG_OVERLAPPED. The lengths
    // are the device's report lengths with their ID byte, as HidP_GetCaps
    // tells them: the system takes reads and writes of exactly these sizes.
    WindowsHidDevice(void* handle, uint16_t inputLength, uint16_t outputLength);
    ~WindowsHidDevice() override;
    WindowsHidDevice(const WindowsHidDevice&) = delete;
    WindowsHidDevice& operator=(const WindowsHidDevice&) = delete;

    bool GetAttributes(HidAttributes& attributes, int& osError) override;
    // The system hands out no report descriptor: false with ENOSYS.
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override;
    bool GetCaps(HidCaps& caps) override;
    HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override;
    HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) override;

private:
    void* const m_handle;
    void* const m_readDone;   // the read's overlapped event
    void* const m_writeDone;  // the write's
    std::vector<uint8_t> m_readBuffer;
    std::vector<uint8_t> m_writeBuffer;
};

// The HID devices of the system: the interfaces of the HID device class as
// SetupAPI lists them, opened by their interface path; the game controllers
// as DirectInput lists them.
class WindowsHidBackend : public HidBackend {
public:
    // Every present HID interface, in SetupAPI's order. An interface that
    // cannot even be opened for its attributes is listed with idsKnown false.
    std::vector<HidDeviceInfo> EnumerateDevices() override;

    // DirectInput's attached game controllers with their VID/PID word and path.
    std::vector<HidDeviceInfo> EnumerateGameControllers() override;

    // CreateFile for reading and writing, shared, overlapped. osError is the
    // errno of the system's error: EBUSY for a sharing violation (another
    // program holds the device), ENOENT once it is gone, EACCES without the right.
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override;
};
