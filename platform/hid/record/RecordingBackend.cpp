// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/record/RecordingBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "fileio/FileSave.h"
#include "platform/hid/Recording.h"
#include "platform/os/Os.h"

// The recording file, shared by the backend and every file it opened.
class RecordingBackend::Writer {
public:
    Writer(int fd, std::string madeBy) : m_fd(fd), m_sMadeBy(std::move(madeBy)) {}
    ~Writer() { close(m_fd); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The device to record, once: true for the path recorded, false for others.
    bool Choose(const std::string& path, const Recording& device, bool bReportIds) {
        std::lock_guard lock(m_mutex);
        if (m_recordedPath) {
            return *m_recordedPath == path;
        }
        m_recordedPath = path;
        m_bReportIds = bReportIds;
        m_start = std::chrono::steady_clock::now();
        WriteLocked(FormatRecordingHeader(m_sMadeBy, device));
        return true;
    }

    // One report of the recorded device, report ID in byte 0.
    void Report(RecordedReport::Direction direction, std::span<const uint8_t> report) {
        std::lock_guard lock(m_mutex);
        // The file of a device without report IDs carries its reports without
        // the ID byte; the recording holds them as the file carries them.
        const std::span<const uint8_t> bytes =
            m_bReportIds || report.empty() ? report : report.subspan(1);
        if (bytes.empty()) {
            return;
        }
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        WriteLocked(FormatRecordedReport(
            direction,
            static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()),
            bytes));
    }

    void Comment(std::string_view text) {
        std::lock_guard lock(m_mutex);
        WriteLocked(FormatRecordingComment(text));
    }

    std::optional<std::string> RecordedPath() const {
        std::lock_guard lock(m_mutex);
        return m_recordedPath;
    }

    int Error() const {
        std::lock_guard lock(m_mutex);
        return m_nError;
    }

private:
    // Straight to the file, without a buffer of our own: what was written
    // survives the program.
    void WriteLocked(std::string_view text) {
        if (m_nError == 0 && !WriteAll(m_fd, text)) {
            m_nError = errno;
        }
    }

    const int m_fd;
    const std::string m_sMadeBy;
    mutable std::mutex m_mutex;  // guards everything below and the file's order of lines
    std::optional<std::string> m_recordedPath;
    bool m_bReportIds = false;
    std::chrono::steady_clock::time_point m_start;
    int m_nError = 0;
};

namespace {

class RecordedDevice : public HidDevice {
public:
    RecordedDevice(std::unique_ptr<HidDevice> inner,
                   std::shared_ptr<RecordingBackend::Writer> writer)
        : m_inner(std::move(inner)), m_writer(std::move(writer)) {}

    bool GetAttributes(HidAttributes& attributes, int& osError) override {
        return m_inner->GetAttributes(attributes, osError);
    }
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) override {
        return m_inner->GetReportDescriptor(descriptor, osError);
    }
    bool GetCaps(HidCaps& caps) override { return m_inner->GetCaps(caps); }

    HidIoResult Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) override {
        return Recorded(buffer, m_inner->Read(buffer, timeoutMs, stop));
    }
    HidIoResult ReadYielding(std::span<uint8_t> buffer, Event* stop,
                             YieldingRead& yielding) override {
        return Recorded(buffer, m_inner->ReadYielding(buffer, stop, yielding));
    }

    // The command goes into the recording before it goes out, so that its
    // replies, read on another thread, always come after it.
    HidIoResult Write(std::span<const uint8_t> report, uint32_t timeoutMs) override {
        m_writer->Report(RecordedReport::Direction::Output, report);
        return m_inner->Write(report, timeoutMs);
    }

private:
    HidIoResult Recorded(std::span<const uint8_t> buffer, const HidIoResult& result) {
        if (result.Done()) {
            m_writer->Report(RecordedReport::Direction::Input, buffer.first(result.bytes));
        }
        return result;
    }

    const std::unique_ptr<HidDevice> m_inner;
    const std::shared_ptr<RecordingBackend::Writer> m_writer;
};

}  // namespace

std::unique_ptr<RecordingBackend> RecordingBackend::Create(HidBackend& inner,
                                                           const std::string& path,
                                                           std::string madeBy, int& osError) {
    const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        osError = errno;
        return nullptr;
    }
    return std::unique_ptr<RecordingBackend>(
        new RecordingBackend(inner, std::make_shared<Writer>(fd, std::move(madeBy))));
}

RecordingBackend::RecordingBackend(HidBackend& inner, std::shared_ptr<Writer> writer)
    : m_inner(inner), m_writer(std::move(writer)) {}

RecordingBackend::~RecordingBackend() = default;

std::vector<HidDeviceInfo> RecordingBackend::EnumerateDevices() {
    return m_inner.EnumerateDevices();
}

std::vector<HidDeviceInfo> RecordingBackend::EnumerateGameControllers() {
    return m_inner.EnumerateGameControllers();
}

std::unique_ptr<HidDevice> RecordingBackend::Open(const std::string& path, int& osError) {
    std::unique_ptr<HidDevice> device = m_inner.Open(path, osError);
    if (!device) {
        return nullptr;
    }
    if (const std::optional<std::string> recorded = m_writer->RecordedPath()) {
        if (*recorded != path) {
            return device;
        }
        return std::make_unique<RecordedDevice>(std::move(device), m_writer);
    }
    Recording description;
    for (const HidDeviceInfo& info : m_inner.EnumerateDevices()) {
        if (info.path == path) {
            description.name = info.name;
            description.phys = info.phys;
            description.bus = info.bus;
        }
    }
    HidAttributes attributes;
    int ignored = 0;
    if (device->GetAttributes(attributes, ignored)) {
        description.vendorId = attributes.VendorID;
        description.productId = attributes.ProductID;
    }
    // A device whose descriptor cannot be read fails the programs' open
    // anyway; its recording then says so by an empty R: line.
    device->GetReportDescriptor(description.descriptor, ignored);
    HidDescriptor parsed;
    const bool bReportIds =
        ParseReportDescriptor(description.descriptor, parsed) && parsed.usesReportIds;
    if (!m_writer->Choose(path, description, bReportIds)) {
        return device;
    }
    return std::make_unique<RecordedDevice>(std::move(device), m_writer);
}

void RecordingBackend::Comment(std::string_view text) {
    m_writer->Comment(text);
}

int RecordingBackend::WriteError() const {
    return m_writer->Error();
}
