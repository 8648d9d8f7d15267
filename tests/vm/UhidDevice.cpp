// SPDX-License-Identifier: GPL-3.0-or-later
#include "UhidDevice.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "ByteOrder.h"

namespace {

// /dev/uhid reads and writes struct uhid_event: a packed layout in the host's
// byte order, which on our x86-64 guests is little-endian. The offsets below
// are checked against the kernel's header.
static_assert(std::endian::native == std::endian::little);

// The largest fixed field, the descriptor, ends at 280 + 4096 = 4376, inside these 4380 bytes.
constexpr size_t kEventSize = 4380;
constexpr size_t kType = 0;

constexpr size_t kCreateName = 4;
constexpr size_t kCreateNameSize = 128;
constexpr size_t kCreatePhys = 132;
constexpr size_t kCreatePhysSize = 64;
constexpr size_t kCreateDescriptorSize = 260;
constexpr size_t kCreateBus = 262;
constexpr size_t kCreateVendor = 264;
constexpr size_t kCreateProduct = 268;
constexpr size_t kCreateVersion = 272;
constexpr size_t kCreateDescriptor = 280;
constexpr size_t kMaxDescriptorSize = 4096;

constexpr size_t kInputSize = 4;
constexpr size_t kInputData = 6;
constexpr size_t kMaxReportSize = 4096;

// An output event puts its data first and the size after the full 4096-byte field (4 + 4096 =
// 4100), while an input event puts the size first.
constexpr size_t kOutputData = 4;
constexpr size_t kOutputSize = 4100;
constexpr size_t kOutputReportType = 4102;

// The id has one offset in both requests and both replies, and the error one offset in both
// replies, so ReadEvent can answer either kind with the same code.
constexpr size_t kRequestId = 4;
constexpr size_t kReplyError = 8;

static_assert(kEventSize == sizeof(uhid_event));
static_assert(kCreateName == offsetof(uhid_event, u.create2.name));
static_assert(kCreateNameSize == sizeof(uhid_create2_req::name));
static_assert(kCreatePhys == offsetof(uhid_event, u.create2.phys));
static_assert(kCreatePhysSize == sizeof(uhid_create2_req::phys));
static_assert(kCreateDescriptorSize == offsetof(uhid_event, u.create2.rd_size));
static_assert(kCreateBus == offsetof(uhid_event, u.create2.bus));
static_assert(kCreateVendor == offsetof(uhid_event, u.create2.vendor));
static_assert(kCreateProduct == offsetof(uhid_event, u.create2.product));
static_assert(kCreateVersion == offsetof(uhid_event, u.create2.version));
static_assert(kCreateDescriptor == offsetof(uhid_event, u.create2.rd_data));
static_assert(kMaxDescriptorSize == sizeof(uhid_create2_req::rd_data));
static_assert(kInputSize == offsetof(uhid_event, u.input2.size));
static_assert(kInputData == offsetof(uhid_event, u.input2.data));
static_assert(kMaxReportSize == UHID_DATA_MAX);
static_assert(kOutputData == offsetof(uhid_event, u.output.data));
static_assert(kOutputSize == offsetof(uhid_event, u.output.size));
static_assert(kOutputReportType == offsetof(uhid_event, u.output.rtype));
static_assert(kRequestId == offsetof(uhid_event, u.get_report.id));
static_assert(kRequestId == offsetof(uhid_event, u.set_report.id));
static_assert(kRequestId == offsetof(uhid_event, u.get_report_reply.id));
static_assert(kRequestId == offsetof(uhid_event, u.set_report_reply.id));
static_assert(kReplyError == offsetof(uhid_event, u.get_report_reply.err));
static_assert(kReplyError == offsetof(uhid_event, u.set_report_reply.err));

using EventBytes = std::array<uint8_t, kEventSize>;

// Relies on the caller's zeroed buffer for the terminator, as it writes none itself. Longer text
// is cut: a 128-byte field takes at most 127 bytes. size must be at least 1, or size - 1 wraps
// around.
void StoreText(std::span<uint8_t> bytes, size_t offset, size_t size, std::string_view text) {
    const size_t count = std::min(text.size(), size - 1);  // keeps the terminating zero
    std::copy_n(text.begin(), count, bytes.begin() + offset);
}

}  // namespace

UhidDevice::~UhidDevice() {
    // Closing /dev/uhid unplugs the device.
    if (m_fd >= 0) {
        close(m_fd);
    }
}

// On failure m_fd is negative, which the destructor takes as nothing to close.
int UhidDevice::Open() {
    m_fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    return m_fd >= 0 ? 1 : Fail("cannot open /dev/uhid");
}

// Builds one UHID_CREATE2 event in a zeroed buffer, so fields not set here reach the kernel as
// zero. Needs a successful Open first. m_bCreated changes only once the write has succeeded.
int UhidDevice::Create(const SimDeviceModel& model, std::string_view phys) {
    const std::vector<uint8_t> descriptor = model.ReportDescriptor();
    // Checked before the copy, which would otherwise run past the event, and before the size is
    // narrowed to 16 bits.
    if (descriptor.size() > kMaxDescriptorSize) {
        m_sError = "the report descriptor is longer than uhid takes";
        return 0;
    }
    const HidAttributes attributes = model.Attributes();
    EventBytes event{};
    StoreLe32(event, kType, UHID_CREATE2);
    StoreText(event, kCreateName, kCreateNameSize, model.Name());
    StoreText(event, kCreatePhys, kCreatePhysSize, phys);
    StoreLe16(event, kCreateDescriptorSize, static_cast<uint16_t>(descriptor.size()));
    StoreLe16(event, kCreateBus, BUS_USB);
    StoreLe32(event, kCreateVendor, attributes.VendorID);
    StoreLe32(event, kCreateProduct, attributes.ProductID);
    StoreLe32(event, kCreateVersion, attributes.VersionNumber);
    std::copy(descriptor.begin(), descriptor.end(), event.begin() + kCreateDescriptor);
    if (!Write(event, "create the device")) {
        return 0;
    }
    m_bCreated = true;
    return 1;
}

// Leaves m_fd open; only the destructor closes it. If the write fails, IsCreated() keeps its old
// value.
int UhidDevice::Destroy() {
    EventBytes event{};
    StoreLe32(event, kType, UHID_DESTROY);
    if (!Write(event, "destroy the device")) {
        return 0;
    }
    m_bCreated = false;
    return 1;
}

int UhidDevice::SendInputReport(std::span<const uint8_t> report) {
    if (report.size() > kMaxReportSize) {
        m_sError = "the input report is longer than uhid takes";
        return 0;
    }
    EventBytes event{};
    StoreLe32(event, kType, UHID_INPUT2);
    StoreLe16(event, kInputSize, static_cast<uint16_t>(report.size()));
    std::copy(report.begin(), report.end(), event.begin() + kInputData);
    // Sends only the used front of the event: a 64-byte report makes a write of 6 + 64 = 70 bytes
    // instead of 4380.
    return Write(std::span(event).first(kInputData + report.size()), "send an input report");
}

// Blocks until an event comes, as Open sets no O_NONBLOCK; poll on Fd() first to avoid waiting. A
// result of 1 with Kind::Other means that an event was consumed and the caller has nothing to act
// on.
int UhidDevice::ReadEvent(UhidEvent& event) {
    EventBytes bytes{};
    ssize_t count;
    do {
        count = read(m_fd, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return Fail("cannot read from /dev/uhid");
    }
    // Without four bytes there is no whole type field. errno says nothing about a short read, so
    // the text is set here and not through Fail.
    if (count < 4) {
        m_sError = "short event from /dev/uhid";
        return 0;
    }
    // Clears what an earlier call left, so a reused event can't keep an old Report or Type.
    event = UhidEvent{};
    switch (LoadLe32(bytes, kType)) {
        case UHID_START:
            event.Type = UhidEvent::Kind::Start;
            break;
        case UHID_STOP:
            event.Type = UhidEvent::Kind::Stop;
            break;
        case UHID_OPEN:
            event.Type = UhidEvent::Kind::Open;
            break;
        case UHID_CLOSE:
            event.Type = UhidEvent::Kind::Close;
            break;
        case UHID_OUTPUT:
            // An output event with another report type stays Kind::Other and its data is dropped.
            if (bytes[kOutputReportType] == UHID_OUTPUT_REPORT) {
                // The 16-bit size field can say up to 65535; the limit keeps the copy inside the
                // data field, bytes 4 to 4099.
                const size_t size = std::min<size_t>(LoadLe16(bytes, kOutputSize), kMaxReportSize);
                event.Type = UhidEvent::Kind::OutputReport;
                event.Report.assign(bytes.begin() + kOutputData,
                                    bytes.begin() + kOutputData + size);
            }
            break;
        case UHID_GET_REPORT:
        case UHID_SET_REPORT: {
            // The caller waits in the kernel until the reply comes.
            const bool bGet = LoadLe32(bytes, kType) == UHID_GET_REPORT;
            EventBytes reply{};
            StoreLe32(reply, kType, bGet ? UHID_GET_REPORT_REPLY : UHID_SET_REPORT_REPLY);
            // The kernel matches a reply to its waiting request by this id, so it must be returned
            // unchanged.
            StoreLe32(reply, kRequestId, LoadLe32(bytes, kRequestId));
            StoreLe16(reply, kReplyError, EIO);
            // The event stays Kind::Other, and a failed reply makes the whole ReadEvent call fail.
            return Write(reply, "answer a feature report request");
        }
        default:
            break;
    }
    return 1;
}

// Sends one event per call, repeating it when a signal interrupts. what completes the message
// after "cannot ", as in "cannot create the device: ...".
int UhidDevice::Write(std::span<const uint8_t> event, const char* what) {
    ssize_t count;
    do {
        count = write(m_fd, event.data(), event.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return Fail(std::string("cannot ") + what);
    }
    return 1;
}

// Adds the text for the current errno, so it suits only failed system calls. Returning 0 lets
// callers pass the failure on in one statement.
int UhidDevice::Fail(const std::string& what) {
    m_sError = what + ": " + std::strerror(errno);
    return 0;
}
