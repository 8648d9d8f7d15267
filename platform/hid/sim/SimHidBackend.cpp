// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/sim/SimHidBackend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <system_error>
#include <thread>

#include "platform/hid/ReportDescriptor.h"
#include "platform/sync/Event.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bus type the kernel gives a virtual device.
constexpr uint16_t kSimBus = 0x06;
// A device thread at rate 0 still looks at the model's rate this often.
constexpr auto kRateRecheck = std::chrono::milliseconds(10);
// Reports owed after a stall longer than this are not sent in a burst.
constexpr auto kMaxCatchUp = std::chrono::milliseconds(50);

}  // namespace

struct SimHidBackend::Device {
    // The input reports waiting in one open file, and the events its reads
    // wait on: one for the plain reads, one for the yielding read. Each is
    // set when a report is put in that a read waiting on it can take (a
    // yielding read whose reports are claimed cannot, and waking it would
    // cost the thread that puts the report in, for a reply the claimer
    // itself, a wake-up), and at the unplug; a read resets its own when it
    // finds the queue empty, before it waits. The other's it leaves: a read
    // woken for a report another took finds the queue empty itself, and the
    // claimer of a yielding read's reports need not pay for its event.
    struct Queue {
        struct Wake {
            bool plain = false;
            bool yielding = false;
        };
        // With the queue's lock held: the report goes in; says whom to wake.
        Wake PutInLocked(const std::vector<uint8_t>& report) {
            reports.push_back(report);
            Wake whom{.plain = plainReadsWaiting > 0};
            if (yielding != nullptr) {
                // Owed before the claim is looked at: a claim withdrawn
                // meanwhile then sees the debt and wakes the read itself.
                yielding->wakeOwed = true;
                whom.yielding = !yielding->claimed;
            }
            return whom;
        }
        // Called without the queue's lock, so that the reader it wakes does
        // not block on that lock at once.
        void Notify(Wake whom) {
            if (whom.plain) {
                ready.Set();
            }
            if (whom.yielding) {
                yieldingReady.Set();
            }
        }
        Event& ReadyFor(const YieldingRead* read) {
            return read != nullptr ? yieldingReady : ready;
        }

        std::mutex mutex;
        std::deque<std::vector<uint8_t>> reports;
        bool gone = false;  // written with the device's mutex held too
        Event ready{Event::ResetMode::Manual};
        uint32_t plainReadsWaiting = 0;
        // The yielding read of this file while it runs, and its event.
        YieldingRead* yielding = nullptr;
        Event yieldingReady{Event::ResetMode::Manual};
    };

    Device(DeviceId deviceId, std::string devicePath, SimAttachOptions attachOptions,
           std::shared_ptr<SimDeviceModel> unit)
        : id(deviceId),
          path(std::move(devicePath)),
          options(std::move(attachOptions)),
          model(std::move(unit)) {}

    const DeviceId id;
    const std::string path;
    const SimAttachOptions options;

    std::mutex plugMutex;  // serialises plugging; held while the thread is joined
    std::thread thread;

    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::shared_ptr<SimDeviceModel> model;
    bool plugged = false;
    bool stopThread = false;
    int openError = 0;
    std::vector<std::shared_ptr<Queue>> files;
    std::multimap<Clock::time_point, std::vector<uint8_t>> lateReplies;
    uint64_t reportsQueued = 0;
    uint64_t reportsDropped = 0;

    std::atomic<uint64_t> readsFailed{0};
    std::atomic<size_t> readsWaiting{0};

    // Puts a report into every open file's queue; the device's mutex is held.
    void DeliverLocked(const std::vector<uint8_t>& report) {
        for (const auto& queue : files) {
            Queue::Wake whom;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->reports.size() >= kSimQueueCapacity) {
                    ++reportsDropped;
                    continue;
                }
                whom = queue->PutInLocked(report);
                ++reportsQueued;
            }
            queue->Notify(whom);
        }
    }

    // The device thread: ordinary reports at the model's rate, late replies when due.
    void Run() {
        std::unique_lock lock(mutex);
        auto nextReport = Clock::now();
        // Reports are owed from the moment the thread sees a rate, not from
        // its last look while there was none: a device switched on sends no
        // burst of reports that were never due.
        bool sending = false;
        while (!stopThread) {
            const auto now = Clock::now();
            while (!lateReplies.empty() && lateReplies.begin()->first <= now) {
                DeliverLocked(lateReplies.begin()->second);
                lateReplies.erase(lateReplies.begin());
            }
            auto wakeAt = now + kRateRecheck;
            if (const uint32_t rate = model->ReportRateHz(); rate > 0) {
                if (!sending) {
                    sending = true;
                    nextReport = now;
                }
                if (now >= nextReport) {
                    DeliverLocked(model->MakeInputReport());
                    // Deadlines, not sleeps, keep the average rate exact.
                    nextReport +=
                        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
                    if (now - nextReport > kMaxCatchUp) {
                        nextReport = now;
                    }
                    continue;
                }
                wakeAt = std::min(wakeAt, nextReport);
            } else {
                sending = false;
            }
            if (!lateReplies.empty()) {
                wakeAt = std::min(wakeAt, lateReplies.begin()->first);
            }
            wake.wait_until(lock, wakeAt);
        }
    }
};

class SimHidBackend::File : public HidDevice {
public:
    File(std::shared_ptr<Device> device, std::shared_ptr<Device::Queue> queue)
        : m_device(std::move(device)), m_queue(std::move(queue)) {}

    ~File() override {
        std::lock_guard lock(m_device->mutex);
        std::erase(m_device->files, m_queue);
    }

    bool GetAttributes(HidAttributes& attributes, int& osError) override {
        std::lock_guard lock(m_device->mutex);
        if (m_queue->gone) {
            osError = ENODEV;
            return false;
        }
        attributes = m_device->model->Attributes();
        return true;
    }

    bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override {
        std::lock_guard lock(m_device->mutex);
        if (m_queue->gone) {
            osError = ENODEV;
            return false;
        }
        descriptor = m_device->model->ReportDescriptor();
        return true;
    }

    HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override {
        return ReadReport(buffer, timeoutMs, stop, nullptr);
    }

    HidIoResult ReadYielding(std::span<uint8_t> buffer, Event* stop,
                             YieldingRead& yielding) override {
        {
            std::lock_guard lock(m_queue->mutex);
            m_queue->yielding = &yielding;
        }
        const HidIoResult result = ReadReport(buffer, kWaitForever, stop, &yielding);
        std::lock_guard lock(m_queue->mutex);
        m_queue->yielding = nullptr;
        yielding.wakeOwed = false;
        return result;
    }

    HidIoResult Write(std::span<const uint8_t> report, uint32_t /*timeoutMs*/) override {
        std::shared_ptr<SimDeviceModel> model;
        {
            std::lock_guard lock(m_device->mutex);
            if (m_queue->gone) {
                return {HidIoResult::Status::Failed, 0, ENODEV};
            }
            model = m_device->model;
        }
        // The model answers outside the device's lock: it may take its time.
        const std::vector<SimReply> replies = model->HandleOutputReport(report);
        {
            std::lock_guard lock(m_device->mutex);
            if (!m_queue->gone) {
                const auto now = Clock::now();
                for (const SimReply& reply : replies) {
                    if (reply.delayMs == 0) {
                        m_device->DeliverLocked(reply.report);
                    } else {
                        m_device->lateReplies.emplace(
                            now + std::chrono::milliseconds(reply.delayMs), reply.report);
                    }
                }
            }
        }
        m_device->wake.notify_all();
        return {HidIoResult::Status::Done, static_cast<uint32_t>(report.size()), 0};
    }

private:
    // One report from the queue, waiting at most timeoutMs. A yielding read
    // shows itself idle while it waits and takes nothing while its reports
    // are claimed.
    HidIoResult ReadReport(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop,
                           YieldingRead* yielding) {
        const PollDeadline deadline(timeoutMs);
        for (;;) {
            if (stop != nullptr && stop->TryTake()) {
                return {HidIoResult::Status::Stopped, 0, 0};
            }
            int waitMs = 0;
            {
                std::lock_guard lock(m_queue->mutex);
                if (m_queue->gone) {
                    ++m_device->readsFailed;
                    return {HidIoResult::Status::Failed, 0, EIO};
                }
                if (m_queue->reports.empty()) {
                    m_queue->ReadyFor(yielding).Reset();
                    waitMs = deadline.PollMs();
                    if (waitMs == 0) {
                        return {HidIoResult::Status::TimedOut, 0, 0};
                    }
                    if (yielding != nullptr) {
                        yielding->idle = true;
                    } else {
                        ++m_queue->plainReadsWaiting;
                    }
                } else {
                    if (yielding != nullptr && !yielding->MayTake()) {
                        return {HidIoResult::Status::Stopped, 0, 0};
                    }
                    const std::vector<uint8_t> report = std::move(m_queue->reports.front());
                    m_queue->reports.pop_front();
                    if (m_queue->reports.empty() && m_queue->yielding != nullptr) {
                        m_queue->yielding->wakeOwed = false;  // nothing left to wake it for
                    }
                    const size_t n = std::min(report.size(), buffer.size());
                    std::copy_n(report.begin(), n, buffer.begin());
                    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), 0);
                    return {HidIoResult::Status::Done, static_cast<uint32_t>(n), 0};
                }
            }
            // A stop taken here ends the read as at the top of the loop. No
            // limit (-1) is kWaitForever.
            Event* const wakes[] = {&m_queue->ReadyFor(yielding), stop};
            ++m_device->readsWaiting;
            const int woken = WaitForAny(std::span(wakes, stop != nullptr ? 2 : 1),
                                         static_cast<uint32_t>(waitMs));
            --m_device->readsWaiting;
            if (yielding == nullptr) {
                std::lock_guard lock(m_queue->mutex);
                --m_queue->plainReadsWaiting;
            }
            if (woken == 1) {
                return {HidIoResult::Status::Stopped, 0, 0};
            }
        }
    }

    const std::shared_ptr<Device> m_device;
    const std::shared_ptr<Device::Queue> m_queue;
};

SimHidBackend::~SimHidBackend() {
    for (size_t id = 0; id < m_devices.size(); ++id) {
        Unplug(static_cast<DeviceId>(id));
    }
}

SimHidBackend::DeviceId SimHidBackend::Attach(std::shared_ptr<SimDeviceModel> model,
                                              SimAttachOptions options) {
    DeviceId id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = static_cast<DeviceId>(m_devices.size());
        std::string path =
            options.path.empty() ? "sim:" + model->Name() + ":" + std::to_string(id) : options.path;
        m_devices.push_back(
            std::make_shared<Device>(id, std::move(path), std::move(options), std::move(model)));
    }
    Replug(id);
    return id;
}

std::shared_ptr<SimHidBackend::Device> SimHidBackend::Find(DeviceId id) const {
    std::lock_guard lock(m_mutex);
    if (id < 0 || static_cast<size_t>(id) >= m_devices.size()) {
        return nullptr;
    }
    return m_devices[static_cast<size_t>(id)];
}

void SimHidBackend::Unplug(DeviceId id) {
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return;
    }
    std::lock_guard plugLock(device->plugMutex);
    {
        std::lock_guard lock(device->mutex);
        if (!device->plugged) {
            return;
        }
        device->plugged = false;
        device->stopThread = true;
        for (const auto& queue : device->files) {
            std::lock_guard queueLock(queue->mutex);
            queue->gone = true;
            queue->reports.clear();
        }
        for (const auto& queue : device->files) {
            queue->Notify({.plain = true, .yielding = true});
        }
        device->files.clear();
        device->lateReplies.clear();
    }
    device->wake.notify_all();
    if (device->thread.joinable()) {
        device->thread.join();
    }
}

void SimHidBackend::Replug(DeviceId id, std::shared_ptr<SimDeviceModel> newUnit) {
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return;
    }
    std::lock_guard plugLock(device->plugMutex);
    {
        std::lock_guard lock(device->mutex);
        if (device->plugged) {
            return;
        }
        if (newUnit) {
            device->model = std::move(newUnit);
        }
        device->plugged = true;
        device->stopThread = false;
    }
    try {
        device->thread = std::thread(&Device::Run, device.get());
    } catch (const std::system_error&) {
        std::lock_guard lock(device->mutex);
        device->plugged = false;
    }
}

bool SimHidBackend::IsPlugged(DeviceId id) const {
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return false;
    }
    std::lock_guard lock(device->mutex);
    return device->plugged;
}

std::string SimHidBackend::Path(DeviceId id) const {
    const std::shared_ptr<Device> device = Find(id);
    return device ? device->path : std::string();
}

std::shared_ptr<SimDeviceModel> SimHidBackend::Model(DeviceId id) const {
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return nullptr;
    }
    std::lock_guard lock(device->mutex);
    return device->model;
}

SimDeviceCounters SimHidBackend::GetCounters(DeviceId id) const {
    SimDeviceCounters counters;
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return counters;
    }
    std::lock_guard lock(device->mutex);
    counters.reportsQueued = device->reportsQueued;
    counters.reportsDropped = device->reportsDropped;
    counters.readsFailed = device->readsFailed;
    counters.openFiles = device->files.size();
    counters.readsWaiting = device->readsWaiting;
    return counters;
}

void SimHidBackend::SetOpenError(DeviceId id, int osError) {
    if (const std::shared_ptr<Device> device = Find(id)) {
        std::lock_guard lock(device->mutex);
        device->openError = osError;
    }
}

bool SimHidBackend::SendInputReport(DeviceId id) {
    return Deliver(id, nullptr);
}

bool SimHidBackend::SendInputReport(DeviceId id, const std::vector<uint8_t>& report) {
    return Deliver(id, &report);
}

bool SimHidBackend::Deliver(DeviceId id, const std::vector<uint8_t>* report) {
    const std::shared_ptr<Device> device = Find(id);
    if (!device) {
        return false;
    }
    std::lock_guard lock(device->mutex);
    if (!device->plugged) {
        return false;
    }
    device->DeliverLocked(report != nullptr ? *report : device->model->MakeInputReport());
    return true;
}

std::vector<HidDeviceInfo> SimHidBackend::EnumerateDevices() {
    std::vector<HidDeviceInfo> list;
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        std::lock_guard deviceLock(device->mutex);
        if (!device->plugged) {
            continue;
        }
        HidDeviceInfo info;
        if (!device->options.pathUnreadable) {
            info.path = device->path;
        }
        const HidAttributes attributes = device->model->Attributes();
        info.idsKnown = !device->options.idsUnreadable;
        if (info.idsKnown) {
            info.vendorId = attributes.VendorID;
            info.productId = attributes.ProductID;
        }
        info.bus = kSimBus;
        info.name = device->model->Name();
        info.phys = device->path;
        info.serial = device->model->Serial();
        HidDescriptor descriptor;
        if (ParseReportDescriptor(device->model->ReportDescriptor(), descriptor)) {
            info.usagePage = descriptor.usagePage;
            info.usage = descriptor.usage;
        }
        list.push_back(std::move(info));
    }
    return list;
}

std::unique_ptr<HidDevice> SimHidBackend::Open(const std::string& path, int& osError) {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        std::lock_guard deviceLock(device->mutex);
        if (!device->plugged || device->path != path) {
            continue;
        }
        if (device->openError != 0) {
            osError = device->openError;
            return nullptr;
        }
        auto queue = std::make_shared<Device::Queue>();
        if (!queue->ready.IsValid()) {
            osError = EMFILE;
            return nullptr;
        }
        device->files.push_back(queue);
        return std::make_unique<File>(device, std::move(queue));
    }
    osError = ENOENT;
    return nullptr;
}
