// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/HidDevice.h"

// An open hidraw device file. The kernel hands each open file its own queue of
// input reports, one report per read(), with the report ID in byte 0 when the
// device numbers its reports and without it when it does not.
class HidrawDevice : public HidDevice {
public:
    // Takes ownership of fd, a hidraw file (or anything that keeps report
    // boundaries like one) opened non-blocking. numberedReports tells whether
    // reads bring their report ID or need a 0 put before them.
    HidrawDevice(int fd, bool numberedReports);
    ~HidrawDevice() override;
    HidrawDevice(const HidrawDevice&) = delete;
    HidrawDevice& operator=(const HidrawDevice&) = delete;

    bool GetAttributes(HidAttributes& attributes, int& osError) override;
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override;
    HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override;
    HidIoResult ReadYielding(std::span<uint8_t> buffer, Event* stop,
                             YieldingRead& yielding) override;
    HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) override;

private:
    HidIoResult ReadReport(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop,
                           YieldingRead* yielding);

    const int m_fd;
    const bool m_bNumberedReports;
    std::vector<uint8_t> m_readBuffer;  // used by ReadReport only, one read at a time
};

// The system's hidraw devices: listed from the sysfs class folder, opened from
// the device folder. Tests point both at a tree of their own.
class HidrawBackend : public HidBackend {
public:
    explicit HidrawBackend(std::string sysfsClassDir = "/sys/class/hidraw",
                           std::string deviceDir = "/dev");

    // Every hidrawN in the order of N. Everything is read from sysfs, so a
    // user without access to the device nodes still sees the controllers and
    // learns why at the open. An entry whose IDs cannot be read has idsKnown
    // false; one whose report descriptor cannot be read or parsed has usage 0;
    // one without a device node has an empty path.
    std::vector<HidDeviceInfo> EnumerateDevices() override;

    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override;

private:
    const std::string m_sysfsClassDir;
    const std::string m_deviceDir;
};
