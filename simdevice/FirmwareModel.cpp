// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/FirmwareModel.h"

#include <algorithm>
#include <cerrno>

#include "fileio/FileRead.h"
#include "fileio/FileSave.h"
#include "platform/sync/Event.h"

namespace {

// Simulates the firmware of a HID device: it builds input reports from the axis readings and
// answers the EEPROM read and write commands that arrive as output reports. HandleOutputReport
// takes the mutex, records the command, refreshes the EEPROM from its file if one is set, then
// hands over to the answering or the storing helper. Helpers whose names end in Locked expect the
// mutex to be held already. Axis readings, report rate and sequence are atomics instead, so
// reports can be made without that mutex. The setters change what later commands meet.
constexpr uint16_t kFirmwareVersion = 0x0110;
constexpr uint8_t kErasedByte = 0xFF;
constexpr uint16_t kCentre = 0x8000;

// Stores a byte where the report has room for it: a report shorter than its
// layout simply lacks the bytes beyond its end.
void PutByte(std::span<uint8_t> report, size_t offset, uint8_t value) {
    if (offset < report.size()) {
        report[offset] = value;
    }
}

// A report that ends between the two bytes keeps just the first of them, in whichever order the
// profile asks for.
void PutReading(std::span<uint8_t> report, size_t offset, uint16_t reading, ByteOrder order) {
    std::array<uint8_t, 2> bytes{};
    PutUnsigned(bytes, reading, order);
    PutByte(report, offset, bytes[0]);
    PutByte(report, offset + 1, bytes[1]);
}

// Where a sweep over the whole range and back stands at phase, 0 to periodMs.
uint16_t SweepReading(uint32_t phase, uint32_t periodMs) {
    // At least 1, so that a period of 0 or 1 divides by nothing smaller. The 64-bit type keeps the
    // product below from overflowing for long periods.
    const uint64_t half = std::max<uint32_t>(periodMs / 2, 1);
    const uint64_t along = phase % (2 * half);
    // Rises over the first half and falls over the second. With a period of 1000, phases 250 and
    // 750 both give 250, which scales to 32767, and phase 500 gives the full 65535.
    const uint64_t up = along < half ? along : 2 * half - along;
    return static_cast<uint16_t>(std::min<uint64_t>(up * 0xFFFF / half, 0xFFFF));
}

}  // namespace

// The profile is kept by reference and must outlive the model. The length is clamped to at least
// 2, so there is always room for the report ID and one data byte.
FirmwareModel::FirmwareModel(const DeviceProfile& profile, FirmwareOptions options)
    : m_profile(profile),
      m_reportLength(std::clamp<uint16_t>(options.reportLength, 2, kMaxModelReportLength)),
      m_sSerial(options.serial),
      m_reportRateHz(options.reportRateHz) {
    for (auto& axis : m_axes) {
        axis = kCentre;
    }
    m_eeprom.fill(kErasedByte);
}

std::vector<uint8_t> FirmwareModel::ReportDescriptor() const {
    // The report ID is not part of the count. A length of 64 gives 63, sent as 0x3F 0x00; 1024
    // gives 1023, sent as 0xFF 0x03, which is why the count takes two bytes.
    const uint16_t dataBytes = m_reportLength - 1;
    const auto countLow = static_cast<uint8_t>(dataBytes & 0xFF);
    const auto countHigh = static_cast<uint8_t>(dataBytes >> 8);
    // The three reports share one layout: a run of vendor-defined bytes.
    // clang-format off
    return {
        0x05, 0x01,                           // Usage Page (Generic Desktop)
        0x09, 0x04,                           // Usage (Joystick)
        0xA1, 0x01,                           // Collection (Application)
        0x06, 0x00, 0xFF,                     //   Usage Page (vendor-defined)
        0x15, 0x00, 0x26, 0xFF, 0x00,         //   Logical Minimum 0, Maximum 255
        0x75, 0x08,                           //   Report Size 8
        0x96, countLow, countHigh,            //   Report Count
        0x85, kOrdinaryReportId, 0x09, 0x01,  //   the ordinary input report
        0x81, 0x02,                           //     Input (Data, Variable, Absolute)
        0x85, kReplyReportId, 0x09, 0x02,     //   the EEPROM reply
        0x81, 0x02,                           //     Input
        0x85, kCommandReportId, 0x09, 0x03,   //   the EEPROM command
        0x91, 0x02,                           //     Output (Data, Variable, Absolute)
        0xC0,                                 // End Collection
    };
    // clang-format on
}

HidAttributes FirmwareModel::Attributes() const {
    return HidAttributes{kVyrnVendorId, m_profile.nProductId, kFirmwareVersion};
}

// Must not lock m_mutex: AnswerReadLocked calls this with the mutex held, and locking it again
// would deadlock. It therefore touches only atomics and constant members.
std::vector<uint8_t> FirmwareModel::MakeInputReport() {
    std::vector<uint8_t> report(m_reportLength, 0);
    report[0] = kOrdinaryReportId;
    const uint64_t sequence = m_reportsSent++;
    for (size_t i = 0; i < 4; ++i) {
        // Only the low 32 bits are sent, lowest byte first: sequence 0x0102 goes out as 02 01 00
        // 00.
        PutByte(report, kSequenceOffset + i, static_cast<uint8_t>(sequence >> (8 * i)));
    }
    const uint32_t periodMs = m_autoMotionPeriodMs;
    const uint32_t nowMs = MillisecondClock();
    for (size_t axis = 0; axis < AxisCount(); ++axis) {
        if (periodMs != 0) {
            // Spreads the axes over the period: four axes and 1000 ms give offsets of 0, 200, 400
            // and 600. The sweep overwrites the stored readings, so the axes stay at their last
            // place when it is switched off.
            const uint32_t lag = static_cast<uint32_t>(periodMs / (AxisCount() + 1) * axis);
            m_axes[axis] = SweepReading(nowMs + lag, periodMs);
        }
        PutReading(report, m_profile.axes[axis].offset, m_axes[axis], m_profile.byteOrder);
    }
    return report;
}

std::vector<SimReply> FirmwareModel::HandleOutputReport(std::span<const uint8_t> report) {
    std::lock_guard lock(m_mutex);
    // Recorded before any check, so Commands() also lists malformed reports and those that arrive
    // after the device is gone.
    m_commands.push_back({std::vector<uint8_t>(report.begin(), report.end()), MillisecondClock()});
    // The length is checked before any byte is looked at, which keeps an empty report from being
    // indexed and lets the code below read the command's header.
    if (m_bGone || report.size() < kDataOffset || report[0] != kCommandReportId) {
        return {};
    }
    const uint8_t command = report[kCommandCodeOffset];
    // Another program may have written the device since: a kept EEPROM is
    // what its file holds. One that cannot be read leaves the command unanswered.
    if ((command == kReadCommand || command == kWriteCommand) && !LoadEepromLocked()) {
        return {};
    }
    switch (command) {
        case kReadCommand:
            return AnswerReadLocked(report[kAddressOffset]);
        case kWriteCommand:
            if (!m_bIgnoreWrites) {
                StoreLocked(report);
            }
            // Ignored writes count too. The write that reaches the limit is still stored: with a
            // limit of 2, the second write takes effect and everything after it meets silence.
            if (m_nGoneAfterWrites != 0 && ++m_nWriteCommands >= m_nGoneAfterWrites) {
                m_bGone = true;
            }
            return {};
        default:
            return {};
    }
}

std::vector<SimReply> FirmwareModel::AnswerReadLocked(uint8_t address) {
    // A dropped read sends nothing at all, not even the ordinary reports due before the reply.
    // kAllReplies is not counted down, so it lasts until it is set anew.
    if (m_repliesToDrop > 0) {
        if (m_repliesToDrop != kAllReplies) {
            --m_repliesToDrop;
        }
        return {};
    }
    std::vector<SimReply> replies;
    for (uint32_t i = 0; i < m_ordinaryReportsBeforeReply; ++i) {
        replies.push_back({MakeInputReport(), 0});
    }
    const uint16_t length = m_replyLength != 0 ? m_replyLength : m_reportLength;
    // A length of 64 leaves 60 data bytes. At 259 there are 255, the most the one count byte can
    // state. A reply too short for data still carries what fits of its header.
    const size_t count = length > kDataOffset ? length - kDataOffset : 0;
    std::vector<uint8_t> reply(length, 0);
    PutByte(reply, 0, kReplyReportId);
    PutByte(reply, kCommandCodeOffset, kReadCommand);
    PutByte(reply, kAddressOffset, address);
    PutByte(reply, kCountOffset, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        // Reading past the end goes on at the start: 60 bytes from address 250 are 250 to 255,
        // then 0 to 53.
        reply[kDataOffset + i] = m_eeprom[(address + i) % kEepromSize];
    }
    replies.push_back({std::move(reply), m_replyDelayMs});
    return replies;
}

// The caller has checked that the command reaches kDataOffset; otherwise the subtraction below
// would wrap around.
void FirmwareModel::StoreLocked(std::span<const uint8_t> command) {
    const uint8_t address = command[kAddressOffset];
    // A command shorter than its count says carries only the bytes it holds.
    const size_t count = std::min<size_t>(command[kCountOffset], command.size() - kDataOffset);
    m_lastWriteChanged.clear();
    for (size_t i = 0; i < count; ++i) {
        // The cast wraps the address at 256, so four bytes written at 254 land at 254, 255, 0 and
        // 1.
        const auto at = static_cast<uint8_t>(address + i);
        // The default of -1 equals no address, so nothing is flipped. At the chosen address 0x40
        // is stored as 0x41.
        const uint8_t value = command[kDataOffset + i] ^ (at == m_nMisstoredAddress ? 1 : 0);
        if (m_eeprom[at] != value) {
            m_lastWriteChanged.push_back(at);
        }
        m_eeprom[at] = value;
        // Counts every byte stored, even one that leaves the value as it was.
        ++m_writeCounts[at];
    }
    // A write that wrapped leaves its addresses out of order, as in 254, 255, 0, 1.
    std::sort(m_lastWriteChanged.begin(), m_lastWriteChanged.end());
    SaveEepromLocked();
}

// Without a file the memory is the EEPROM and this succeeds at once. On failure m_eeprom is left
// untouched.
bool FirmwareModel::LoadEepromLocked() {
    if (m_eepromFile.empty()) {
        return true;
    }
    std::string bytes;
    if (!ReadWholeFile(m_eepromFile, bytes, {kEepromSize, true}) || bytes.size() != kEepromSize) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), m_eeprom.begin());
    return true;
}

void FirmwareModel::SaveEepromLocked() {
    if (m_eepromFile.empty()) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(m_eeprom.data()), m_eeprom.size());
    // errno is taken straight after the failure, before another call can change it.
    m_nEepromSaveError = ReplacePrivateFile(m_eepromFile, bytes) ? 0 : errno;
    // What was not saved was not stored: the device holds what its file holds,
    // and the read-back after a write finds the difference.
    if (m_nEepromSaveError != 0) {
        LoadEepromLocked();
    }
}

// Bypasses the command path: it works while writes are ignored and adds nothing to the write
// counts.
void FirmwareModel::EraseEeprom() {
    std::lock_guard lock(m_mutex);
    m_eeprom.fill(kErasedByte);
    m_lastWriteChanged.clear();
    SaveEepromLocked();
}

// Only notes the path. The file is neither read nor written until the next read or write command
// or erase, so a new file needs an EraseEeprom() after this.
void FirmwareModel::SaveEepromTo(std::string path) {
    std::lock_guard lock(m_mutex);
    m_eepromFile = std::move(path);
}

std::string FirmwareModel::EepromFile() const {
    std::lock_guard lock(m_mutex);
    return m_eepromFile;
}

int FirmwareModel::LastEepromSaveError() const {
    std::lock_guard lock(m_mutex);
    return m_nEepromSaveError;
}

void FirmwareModel::SetIgnoreWrites(bool bIgnore) {
    std::lock_guard lock(m_mutex);
    m_bIgnoreWrites = bIgnore;
}

bool FirmwareModel::IgnoresWrites() const {
    std::lock_guard lock(m_mutex);
    return m_bIgnoreWrites;
}

void FirmwareModel::SetMisstoredAddress(int address) {
    std::lock_guard lock(m_mutex);
    m_nMisstoredAddress = address;
}

void FirmwareModel::SetGoneAfterWriteCommands(uint32_t count) {
    std::lock_guard lock(m_mutex);
    m_nGoneAfterWrites = count;
    // The count starts afresh with each call, but a device already gone stays gone.
    m_nWriteCommands = 0;
}

// Returns the copy in memory, which catches up with another program's writes to the file only at
// the next read or write command.
std::array<uint8_t, kEepromSize> FirmwareModel::Eeprom() const {
    std::lock_guard lock(m_mutex);
    return m_eeprom;
}

// Changes memory only. With a file set, the next read or write command loads the file over these
// bytes, so preset before calling SaveEepromTo().
void FirmwareModel::PresetEeprom(uint8_t address, std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < bytes.size(); ++i) {
        m_eeprom[(address + i) % kEepromSize] = bytes[i];
    }
}

std::vector<uint8_t> FirmwareModel::LastWriteChanged() const {
    std::lock_guard lock(m_mutex);
    return m_lastWriteChanged;
}

void FirmwareModel::SetRepliesToDrop(uint32_t count) {
    std::lock_guard lock(m_mutex);
    m_repliesToDrop = count;
}

void FirmwareModel::SetReplyDelayMs(uint32_t delayMs) {
    std::lock_guard lock(m_mutex);
    m_replyDelayMs = delayMs;
}

void FirmwareModel::SetReplyLength(uint16_t length) {
    std::lock_guard lock(m_mutex);
    m_replyLength = length;
}

void FirmwareModel::SetOrdinaryReportsBeforeReply(uint32_t count) {
    std::lock_guard lock(m_mutex);
    m_ordinaryReportsBeforeReply = count;
}

std::vector<SimCommandRecord> FirmwareModel::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::array<uint32_t, kEepromSize> FirmwareModel::EepromWriteCounts() const {
    std::lock_guard lock(m_mutex);
    return m_writeCounts;
}

// Leaves m_nWriteCommands alone, so a pending SetGoneAfterWriteCommands() limit keeps counting
// from where it was.
void FirmwareModel::ClearCounters() {
    std::lock_guard lock(m_mutex);
    m_commands.clear();
    m_writeCounts.fill(0);
    m_reportsSent = 0;
}
