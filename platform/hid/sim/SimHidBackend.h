// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidDevice.h"
#include "platform/hid/sim/SimDeviceModel.h"

// Reports an open file holds before new ones are dropped: what hidraw keeps
// per open file (a ring of 64 slots, one always free), and like hidraw the
// newest report is the one lost when the reader falls behind.
inline constexpr size_t kSimQueueCapacity = 63;

struct SimAttachOptions {
    std::string path;             // empty: "sim:<model name>:<device id>"
    bool pathUnreadable = false;  // listed without its path
    bool idsUnreadable = false;   // listed without vendor and product
};

struct SimDeviceCounters {
    uint64_t reportsQueued = 0;   // input reports put into an open file's queue
    uint64_t reportsDropped = 0;  // input reports lost to a full queue
    uint64_t readsFailed = 0;     // reads that failed because the device was gone
    size_t openFiles = 0;         // files open on the device now
    size_t readsWaiting = 0;      // reads waiting for a report now
};

// A backend of simulated HID devices: a registry of device models, each
// plugged in under a path. Each open file gets its own bounded queue of input
// reports; a device thread per plugged model sends its ordinary reports to
// every open file at the model's rate; an output report goes to the model, and
// its replies reach every open file of that device. Plugging and unplugging is
// safe from any thread but a model's own calls; after an unplug, reads of the
// files opened before fail with EIO, their writes with ENODEV, and opens with
// ENOENT, as hidraw does.
class SimHidBackend : public HidBackend {
public:
    using DeviceId = int;

    SimHidBackend() = default;
    ~SimHidBackend() override;
    SimHidBackend(const SimHidBackend&) = delete;
    SimHidBackend& operator=(const SimHidBackend&) = delete;

    // Plugs a new device in and returns its id.
    DeviceId Attach(std::shared_ptr<SimDeviceModel> model, SimAttachOptions options = {});

    // Unplugs the device: files open on it fail from now on; late replies still
    // waiting are lost.
    void Unplug(DeviceId id);

    // Plugs an unplugged device in again under the same path; with a model
    // given, a fresh unit of it takes the old one's place.
    void Replug(DeviceId id, std::shared_ptr<SimDeviceModel> newUnit = nullptr);

    bool IsPlugged(DeviceId id) const;
    std::string Path(DeviceId id) const;
    std::shared_ptr<SimDeviceModel> Model(DeviceId id) const;
    SimDeviceCounters GetCounters(DeviceId id) const;

    // Opens of the device fail with this errno while it is not 0 (EACCES, EBUSY, ...).
    void SetOpenError(DeviceId id, int osError);

    // Sends one ordinary input report now, whatever the rate; false when the
    // device is unplugged.
    bool SendInputReport(DeviceId id);
    // Sends this input report now, report ID in byte 0, as the device's own.
    bool SendInputReport(DeviceId id, const std::vector<uint8_t>& report);

    std::vector<HidDeviceInfo> EnumerateDevices() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override;
    std::vector<std::string> ReachOptions() const override { return {"--simulate"}; }

private:
    struct Device;
    class File;

    std::shared_ptr<Device> Find(DeviceId id) const;
    // The report given, or the model's next ordinary one.
    bool Deliver(DeviceId id, const std::vector<uint8_t>* report);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Device>> m_devices;  // in attach order, index = id
};
