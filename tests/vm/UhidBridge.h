// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "UhidDevice.h"
#include "platform/hid/sim/SimDeviceModel.h"

// Runs one device model behind the kernel's /dev/uhid, on a thread of its own,
// so that programs find, open, read and write it through hidraw like a USB
// device: while some file has the device open it sends the model's ordinary
// reports at the model's rate (a USB host polls an interrupt endpoint only
// then), hands every output report to the model and sends its replies, each
// after the delay the model asks for.
//
// Every operation may come from any thread but the bridge's own (the
// OutputReportSeen and OpenSeen callbacks); each runs on the bridge's thread and returns
// when done, 1 on success and 0 on failure with the reason in Error().
// Destroying the bridge unplugs its device.
class UhidBridge {
public:
    // Runs on the bridge's thread for each output report that reaches the
    // device, report ID in byte 0, before the model sees it.
    using OutputReportSeen = std::function<void(std::span<const uint8_t>)>;
    // Runs on the bridge's thread each time the kernel tells that a file
    // has opened the device while none had it open.
    using OpenSeen = std::function<void()>;

    // phys becomes the device's HID_PHYS: it tells this device from others
    // with the same IDs, so it must differ between bridges that run at once.
    // Opens /dev/uhid; when that fails, every operation fails with the reason.
    explicit UhidBridge(std::string phys, OutputReportSeen onOutputReport = {},
                        OpenSeen onOpen = {});
    ~UhidBridge();
    UhidBridge(const UhidBridge&) = delete;
    UhidBridge& operator=(const UhidBridge&) = delete;

    // Plugs the device in with the model's name, IDs and report descriptor;
    // after an unplug the model may be the same or a fresh unit. The kernel
    // gives the device its hidraw node a moment later: see WaitForHidrawPath.
    int Plug(std::shared_ptr<SimDeviceModel> model);
    // Unplugs the device; files open on it fail from now on, and replies
    // still waiting for their time are lost.
    int Unplug();

    // Holds the model's ordinary reports back, and lets them go again.
    // ordinaryReportsSent: how many the bridge has sent since it started.
    int Pause(uint64_t& ordinaryReportsSent);
    int Resume();

    // Sends one input report as it stands, report ID in byte 0.
    int SendInputReport(std::vector<uint8_t> report);

    bool IsPlugged();

    const std::string& Phys() const { return m_sPhys; }

    std::string Error();

private:
    using Clock = std::chrono::steady_clock;

    int Call(std::function<int()> work);
    void Run();
    void RunCalls();
    int SetPlugged(bool bPlugged);
    bool IsStreaming() const;
    void OnUhidEvent();
    void SendDue(Clock::time_point now);
    void Send(const std::vector<uint8_t>& report);
    Clock::time_point NextWake(Clock::time_point now) const;

    const std::string m_sPhys;
    const OutputReportSeen m_onOutputReport;
    const OpenSeen m_onOpen;

    std::mutex m_callMutex;  // guards the calls waiting for the thread
    std::deque<std::packaged_task<int()>> m_calls;
    int m_wakeFd = -1;  // an eventfd: a call is waiting
    std::thread m_thread;

    // The bridge's thread alone touches what follows, once it has started.
    UhidDevice m_device;
    std::shared_ptr<SimDeviceModel> m_model;
    bool m_bOpen = false;
    bool m_bPaused = false;
    bool m_bQuit = false;
    bool m_bUhidBroken = false;  // reading /dev/uhid failed: the device is not served
    Clock::time_point m_nextReport;
    std::multimap<Clock::time_point, std::vector<uint8_t>> m_lateReplies;
    uint64_t m_nOrdinaryReportsSent = 0;
    std::string m_sError;
};

// "/dev/hidrawN" of the HID device whose HID_PHYS is phys, found the way the
// hidraw backend lists devices; empty while it has no node.
std::string FindHidrawPath(const std::string& phys);

// The same, waiting until the node is there or the deadline passes: the
// kernel adds the device from a work queue after the plug.
std::string WaitForHidrawPath(const std::string& phys,
                              std::chrono::steady_clock::time_point deadline);
