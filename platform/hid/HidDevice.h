// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/ReportDescriptor.h"

class Event;

// Identity of a HID device as its interface reports it.
struct HidAttributes {
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    uint16_t VersionNumber = 0;
};

// The report lengths the device link works with, from the report descriptor.
struct HidCaps {
    uint16_t UsagePage = 0;
    uint16_t Usage = 0;
    uint16_t InputReportByteLength = 0;
    uint16_t OutputReportByteLength = 0;
    uint16_t FeatureReportByteLength = 0;
};

// Outcome of one read or write. bytes is valid when status is Done; osError
// holds the system's reason (an errno value) when status is Failed.
struct HidIoResult {
    enum class Status { Done, TimedOut, Stopped, Failed };
    Status status = Status::Failed;
    uint32_t bytes = 0;
    int osError = 0;

    bool Done() const { return status == Status::Done; }
};

// A read that waits for reports which another thread may want for a while
// (the device link's reader thread and an EEPROM transfer on one file). When
// the read finds no report waiting, it sets idle; before it takes one it asks
// MayTake(), which clears idle unless claimed is set: then the read ends with
// Stopped and takes nothing. So a thread that sets claimed and then finds idle
// set may read the file itself at once, without waking the waiting read first.
// When it clears claimed again, it wakes the read (through the read's stop
// event) if wakeOwed is set: reports came meanwhile that the backend did not
// wake the read for, since it could not have taken them.
struct YieldingRead {
    explicit YieldingRead(const std::atomic<bool>& claim) : claimed(claim) {}

    bool MayTake() {
        if (claimed) {
            return false;
        }
        // Idle no more before the claim is looked at again: a claim raised
        // meanwhile is either seen now or saw the read busy.
        idle = false;
        if (claimed) {
            idle = true;
            return false;
        }
        return true;
    }

    const std::atomic<bool>& claimed;
    std::atomic<bool> idle{false};
    std::atomic<bool> wakeOwed{false};
};

// An open HID device file. Reads and writes are synchronous with a time limit:
// when a call returns, nothing of it is outstanding, so the caller may reuse
// or free its buffer at once. One thread may read while another writes.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual bool GetAttributes(HidAttributes& attributes, int& osError) = 0;
    virtual bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) = 0;

    // The report lengths and top-level usage; false when they cannot be told.
    // Taken from the report descriptor, unless the system keeps them itself
    // (Windows hands out its parsed form of the descriptor, never the bytes).
    virtual bool GetCaps(HidCaps& caps);

    // Reads one input report into buffer: byte 0 the report ID (0 on a device
    // without report IDs), the report's data after it, the rest of the buffer
    // zero. bytes is the report's length with its ID byte, at most the
    // buffer's size (a longer report is cut). Waits at most timeoutMs; when
    // stop is given and gets signalled first, the read ends with Stopped and
    // the signal is taken. A device that is gone fails with its osError.
    virtual HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) = 0;

    // Read without a time limit that yields to yielding.claimed as
    // YieldingRead says. A backend that hands its wait to the system, which
    // takes the next report for it whatever comes meanwhile, never sets idle:
    // whoever claims the reports then has to end the read through its stop.
    virtual HidIoResult ReadYielding(std::span<uint8_t> buffer, Event* stop,
                                     YieldingRead& yielding);

    // Writes one output report, byte 0 the report ID; waits at most timeoutMs.
    // bytes is how many bytes the device took.
    virtual HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) = 0;
};

// One HID interface as the system lists it.
struct HidDeviceInfo {
    std::string path;  // opens the device; empty when it could not be read
    bool idsKnown = true;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t usagePage = 0;  // of the top-level application collection
    uint16_t usage = 0;
    // What a recording of the device names it by: the bus type (as the
    // kernel numbers them), the device's name and its physical path.
    uint16_t bus = 0;
    std::string name;
    std::string phys;
    // The serial number the device reports (its HID unique id, where the
    // system tells it beside the IDs); empty when it reports none.
    std::string serial;
};

// Where HID devices come from: the system's hidraw devices, or simulated ones.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // The attached HID interfaces, in an order that stays the same while the
    // same devices are attached.
    virtual std::vector<HidDeviceInfo> EnumerateDevices() = 0;

    // The game controllers among them (top-level collection a joystick, game
    // pad or multi-axis controller), as the system's game-controller service
    // lists them where it has one of its own.
    virtual std::vector<HidDeviceInfo> EnumerateGameControllers();

    // Opens a device for reading and writing; null with osError set when that
    // fails (ENOENT once the device is gone, EACCES without the right, ...).
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) = 0;

    // The command-line options by which another of the tools reaches these
    // same devices ("--simulate", "--replay" FILE); none for the system's.
    virtual std::vector<std::string> ReachOptions() const { return {}; }
};

// What the device link keeps of an open device's report descriptor.
struct HidPreparsedData {
    HidCaps caps;
};

// Reads the device's report lengths and usage (HidDevice::GetCaps); false
// (and no data) when they cannot be read.
bool HidGetPreparsedData(HidDevice& device, std::unique_ptr<HidPreparsedData>& data);

// The report lengths and top-level usage of parsed data.
bool HidGetCaps(const HidPreparsedData* data, HidCaps& caps);
