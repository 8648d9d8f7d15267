// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/hidraw/HidrawBackend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/sync/Event.h"

namespace {

namespace fs = std::filesystem;

// Larger than any report a descriptor can declare (HidCaps lengths are 16-bit),
// with room for the 0 put before an unnumbered report: one read() takes one
// whole report, so a report longer than the read would lose its tail unseen.
constexpr size_t kReadBufferBytes = 65536;

HidIoResult Finished(HidIoResult::Status status, uint32_t bytes = 0, int osError = 0) {
    return HidIoResult{status, bytes, osError};
}

HidIoResult Failed(int osError) {
    return Finished(HidIoResult::Status::Failed, 0, osError);
}

// Waits in poll() until one of fds is ready, through interrupting signals; a
// result only when the call ends here: the time is up, or poll() failed.
std::optional<HidIoResult> PollUntil(std::span<pollfd> fds, const PollDeadline& deadline) {
    for (;;) {
        const int ready = poll(fds.data(), fds.size(), deadline.PollMs());
        if (ready > 0) {
            return std::nullopt;
        }
        if (ready == 0) {
            return Finished(HidIoResult::Status::TimedOut);
        }
        if (errno != EINTR) {
            return Failed(errno);
        }
    }
}

bool ReadReportDescriptor(int fd, std::vector<uint8_t>& descriptor, int& osError) {
    int size = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) {
        osError = errno;
        return false;
    }
    if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        osError = EINVAL;
        return false;
    }
    auto request = std::make_unique<hidraw_report_descriptor>();
    request->size = static_cast<uint32_t>(size);
    if (ioctl(fd, HIDIOCGRDESC, request.get()) < 0) {
        osError = errno;
        return false;
    }
    descriptor.assign(request->value, request->value + size);
    return true;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return std::nullopt;
    }
    return content;
}

bool ParseHex16(std::string_view text, uint16_t& value) {
    uint32_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || parsed > 0xFFFF) {
        return false;
    }
    value = static_cast<uint16_t>(parsed);
    return true;
}

// The value of KEY=value in a uevent file; nothing when the key is not there.
std::optional<std::string_view> UeventValue(std::string_view uevent, std::string_view key) {
    while (!uevent.empty()) {
        const size_t lineEnd = std::min(uevent.find('\n'), uevent.size());
        std::string_view line = uevent.substr(0, lineEnd);
        uevent.remove_prefix(std::min(lineEnd + 1, uevent.size()));
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

// HID_ID=bus:vendor:product, each in hex, as the HID device's uevent gives it.
// A vendor or product beyond 16 bits is taken as unknown rather than cut,
// so that it can never pass for another device. The bus only names the device
// in a recording: when it cannot be read, it stays 0.
bool ParseHidId(std::string_view uevent, uint16_t& bus, uint16_t& vendorId, uint16_t& productId) {
    const std::optional<std::string_view> id = UeventValue(uevent, "HID_ID");
    if (!id) {
        return false;
    }
    const size_t first = id->find(':');
    const size_t second = first == id->npos ? id->npos : id->find(':', first + 1);
    if (second == id->npos) {
        return false;
    }
    if (!ParseHex16(id->substr(0, first), bus)) {
        bus = 0;
    }
    return ParseHex16(id->substr(first + 1, second - first - 1), vendorId) &&
           ParseHex16(id->substr(second + 1), productId);
}

// N of a class entry named hidrawN.
std::optional<unsigned> HidrawNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "hidraw";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (ec != std::errc{} || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

HidrawDevice::HidrawDevice(int fd, bool numberedReports)
    : m_fd(fd), m_bNumberedReports(numberedReports), m_readBuffer(kReadBufferBytes) {}

HidrawDevice::~HidrawDevice() {
    close(m_fd);
}

bool HidrawDevice::GetAttributes(HidAttributes& attributes, int& osError) {
    hidraw_devinfo info{};
    if (ioctl(m_fd, HIDIOCGRAWINFO, &info) < 0) {
        osError = errno;
        return false;
    }
    // The kernel hands the IDs over as signed 16-bit values.
    attributes.VendorID = static_cast<uint16_t>(info.vendor);
    attributes.ProductID = static_cast<uint16_t>(info.product);
    attributes.VersionNumber = 0;  // hidraw does not tell it
    return true;
}

bool HidrawDevice::GetReportDescriptor(std::vector<uint8_t>& descriptor, int& osError) {
    return ReadReportDescriptor(m_fd, descriptor, osError);
}

HidIoResult HidrawDevice::Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) {
    return ReadReport(buffer, timeoutMs, stop, nullptr);
}

HidIoResult HidrawDevice::ReadYielding(std::span<uint8_t> buffer, Event* stop,
                                       YieldingRead& yielding) {
    return ReadReport(buffer, kWaitForever, stop, &yielding);
}

HidIoResult HidrawDevice::ReadReport(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop,
                                     YieldingRead* yielding) {
    const PollDeadline deadline(timeoutMs);
    // An unnumbered report arrives without its ID byte: it goes in behind the
    // 0 that m_readBuffer[0] keeps for it.
    const size_t offset = m_bNumberedReports ? 0 : 1;
    for (;;) {
        if (stop != nullptr && stop->TryTake()) {
            return Finished(HidIoResult::Status::Stopped);
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {stop != nullptr ? stop->PollFd() : -1, POLLIN, 0}};
        // Waiting in poll() takes no report: the kernel keeps it queued.
        if (yielding != nullptr) {
            yielding->idle = true;
        }
        if (const auto ended = PollUntil(fds, deadline)) {
            return *ended;
        }
        if (fds[1].revents != 0) {
            continue;  // the stop, taken at the top; or a wake another waiter took
        }
        if ((fds[0].revents & POLLIN) == 0) {
            return Failed(EIO);  // POLLHUP or POLLERR: the device is gone
        }
        if (yielding != nullptr && !yielding->MayTake()) {
            return Finished(HidIoResult::Status::Stopped);
        }
        const ssize_t n = read(m_fd, m_readBuffer.data() + offset, m_readBuffer.size() - offset);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return Failed(errno);
        }
        if (n == 0) {
            return Failed(EIO);  // end of file: nothing will come any more
        }
        const size_t length = std::min(static_cast<size_t>(n) + offset, buffer.size());
        std::copy_n(m_readBuffer.begin(), length, buffer.begin());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(length), buffer.end(), 0);
        return Finished(HidIoResult::Status::Done, static_cast<uint32_t>(length));
    }
}

HidIoResult HidrawDevice::Write(std::span<const uint8_t> report, uint32_t timeoutMs) {
    const PollDeadline deadline(timeoutMs);
    for (;;) {
        pollfd fd{m_fd, POLLOUT, 0};
        if (const auto ended = PollUntil(std::span(&fd, 1), deadline)) {
            return *ended;
        }
        // On POLLHUP or POLLERR too: the write then fails with the reason (ENODEV once unplugged).
        const ssize_t n = write(m_fd, report.data(), report.size());
        if (n < 0) {
            const int error = errno;
            if (error != EINTR && error != EAGAIN) {
                return Failed(error);
            }
            if (deadline.PollMs() == 0) {
                return Finished(HidIoResult::Status::TimedOut);
            }
            continue;
        }
        return Finished(HidIoResult::Status::Done, static_cast<uint32_t>(n));
    }
}

HidrawBackend::HidrawBackend(std::string sysfsClassDir, std::string deviceDir)
    : m_sysfsClassDir(std::move(sysfsClassDir)), m_deviceDir(std::move(deviceDir)) {}

std::vector<HidDeviceInfo> HidrawBackend::EnumerateDevices() {
    std::vector<std::pair<unsigned, std::string>> entries;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_sysfsClassDir, ec)) {
        std::string name = entry.path().filename().string();
        if (const auto number = HidrawNumber(name)) {
            entries.emplace_back(*number, std::move(name));
        }
    }
    std::sort(entries.begin(), entries.end());

    std::vector<HidDeviceInfo> devices;
    for (const auto& [number, name] : entries) {
        const fs::path hidDevice = fs::path(m_sysfsClassDir) / name / "device";
        HidDeviceInfo info;
        const auto uevent = ReadWholeFile(hidDevice / "uevent");
        info.idsKnown = uevent && ParseHidId(*uevent, info.bus, info.vendorId, info.productId);
        if (!info.idsKnown) {
            info.vendorId = info.productId = 0;
        }
        if (uevent) {
            info.name = UeventValue(*uevent, "HID_NAME").value_or("");
            info.phys = UeventValue(*uevent, "HID_PHYS").value_or("");
            info.serial = UeventValue(*uevent, "HID_UNIQ").value_or("");
        }
        const auto descriptorFile = ReadWholeFile(hidDevice / "report_descriptor");
        HidDescriptor descriptor;
        if (descriptorFile &&
            ParseReportDescriptor(
                std::vector<uint8_t>(descriptorFile->begin(), descriptorFile->end()), descriptor)) {
            info.usagePage = descriptor.usagePage;
            info.usage = descriptor.usage;
        }
        const fs::path node = fs::path(m_deviceDir) / name;
        if (fs::exists(node, ec)) {
            info.path = node.string();
        }
        devices.push_back(std::move(info));
    }
    return devices;
}

std::unique_ptr<HidDevice> HidrawBackend::Open(const std::string& path, int& osError) {
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        osError = errno;
        return nullptr;
    }
    // When the descriptor cannot be read here, the caller's own read of it
    // fails as well and it reads no reports: the numbering taken then is never used.
    std::vector<uint8_t> bytes;
    int descriptorError = 0;
    HidDescriptor descriptor;
    const bool numbered = ReadReportDescriptor(fd, bytes, descriptorError) &&
                          ParseReportDescriptor(bytes, descriptor) && descriptor.usesReportIds;
    return std::make_unique<HidrawDevice>(fd, numbered);
}
