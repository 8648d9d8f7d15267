// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimDeviceModel.h"

// Report ID of the devices' ordinary input reports.
inline constexpr uint8_t kOrdinaryReportId = 3;
static_assert(kOrdinaryReportId != kReplyReportId);

// Bytes 1 to 4 of an ordinary report count the ordinary reports sent before
// it (little-endian, as far as the report holds them), so that a reader can
// tell when one was lost.
inline constexpr size_t kSequenceOffset = 1;

// One output report as the firmware received it.
struct SimCommandRecord {
    std::vector<uint8_t> bytes;
    uint32_t timeMs = 0;  // MillisecondClock() on arrival
};

struct FirmwareOptions {
    // Input and output report length, report ID included. 5 to 259 meet the
    // device contract; 2 to 1024 are taken, to try the programs outside it.
    uint16_t reportLength = 64;
    uint32_t reportRateHz = 1000;  // ordinary reports per second; 0: only when asked
    std::string serial = {};       // the serial number the unit reports; empty: none
};

// The firmware both devices share: a report descriptor with a Joystick
// application collection declaring the ordinary input report, the EEPROM
// reply (input) and the EEPROM command (output), all of one length; a 256-byte
// EEPROM served by the read and write commands; knobs for the faults a real
// device can show; and counters for tests. Every call is safe from any thread.
class FirmwareModel : public SimDeviceModel {
public:
    static constexpr uint32_t kAllReplies = UINT32_MAX;
    static constexpr uint16_t kMaxModelReportLength = 1024;

    // A simulated device as its profile describes it: its product, the axes
    // of its ordinary report, each centred at 0x8000.
    explicit FirmwareModel(const DeviceProfile& profile, FirmwareOptions options = {});

    std::string Name() const override { return m_profile.pszName; }
    std::string Serial() const override { return m_sSerial; }
    const DeviceProfile& Profile() const { return m_profile; }
    std::vector<uint8_t> ReportDescriptor() const override;
    HidAttributes Attributes() const override;
    uint32_t ReportRateHz() const override { return m_bGone ? 0 : m_reportRateHz.load(); }
    std::vector<uint8_t> MakeInputReport() override;
    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) override;

    uint16_t ReportLength() const { return m_reportLength; }

    // While periodMs is not 0, every axis sweeps its whole range and back in
    // that time by itself, each a step behind the one before, so that a
    // viewer of the readings has something to see; 0 leaves the axes where
    // they are.
    void SetAutoMotion(uint32_t periodMs) { m_autoMotionPeriodMs = periodMs; }
    void SetReportRate(uint32_t reportsPerSecond) { m_reportRateHz = reportsPerSecond; }

    std::array<uint8_t, kEepromSize> Eeprom() const;
    // Sets EEPROM bytes from address on (wrapping at the end) without
    // counting them as writes.
    void PresetEeprom(uint8_t address, std::span<const uint8_t> bytes);
    // Addresses whose byte the last write command changed, ascending.
    std::vector<uint8_t> LastWriteChanged() const;

    // The next count read commands get no reply (kAllReplies: none does).
    void SetRepliesToDrop(uint32_t count);
    void SetReplyDelayMs(uint32_t delayMs);
    // Length of the reply report, report ID included; 0: the report length.
    // A reply carries as many EEPROM bytes as it holds, its length - 4: this
    // sets the data bytes per reply too.
    void SetReplyLength(uint16_t length);
    // Ordinary reports the device sends between a read command and its reply.
    void SetOrdinaryReportsBeforeReply(uint32_t count);

    // Sets every EEPROM byte to 0xFF, as an erased EEPROM holds, and saves it.
    void EraseEeprom();
    // From now on the EEPROM is the 256 raw bytes at path: read from it
    // before every read and write command, so that what another program
    // wrote there counts, and saved there after every write command (and
    // every erase). A write that cannot be saved is not stored; a command
    // when the file cannot be read gets no answer. Empty: kept in memory only.
    void SaveEepromTo(std::string path);
    std::string EepromFile() const;
    // errno of the last save that failed; 0 after one that succeeded.
    int LastEepromSaveError() const;

    // Firmware faults a calibration write can meet. Write commands are
    // taken and answered as always, but: nothing is stored; the byte for
    // address is stored with its lowest bit flipped (-1: none is); after
    // count write commands the device stops answering, storing and sending
    // reports, as one that hung or lost its power (0: never).
    void SetIgnoreWrites(bool bIgnore);
    bool IgnoresWrites() const;
    void SetMisstoredAddress(int address);
    void SetGoneAfterWriteCommands(uint32_t count);

    // Ordinary reports made, also those sent before a reply.
    uint64_t ReportsSent() const { return m_reportsSent; }
    std::vector<SimCommandRecord> Commands() const;
    std::array<uint32_t, kEepromSize> EepromWriteCounts() const;
    // Clears the commands, the write counts and the reports sent (the
    // sequence in the ordinary reports starts again at 0).
    void ClearCounters();

protected:
    static constexpr size_t kMaxAxes = 8;

    void SetAxisReading(size_t axis, uint16_t reading) { m_axes[axis] = reading; }
    uint16_t AxisReading(size_t axis) const { return m_axes[axis]; }

private:
    std::vector<SimReply> AnswerReadLocked(uint8_t address);
    void StoreLocked(std::span<const uint8_t> command);
    bool LoadEepromLocked();
    void SaveEepromLocked();

    size_t AxisCount() const { return std::min(m_profile.axes.size(), kMaxAxes); }

    const DeviceProfile& m_profile;
    const uint16_t m_reportLength;
    const std::string m_sSerial;
    std::array<std::atomic<uint16_t>, kMaxAxes> m_axes;
    std::atomic<uint32_t> m_reportRateHz;
    std::atomic<uint32_t> m_autoMotionPeriodMs{0};
    std::atomic<uint64_t> m_reportsSent{0};
    std::atomic<bool> m_bGone{false};

    mutable std::mutex m_mutex;  // guards everything below
    std::array<uint8_t, kEepromSize> m_eeprom{};
    std::vector<uint8_t> m_lastWriteChanged;
    uint32_t m_repliesToDrop = 0;
    uint32_t m_replyDelayMs = 0;
    uint16_t m_replyLength = 0;
    uint32_t m_ordinaryReportsBeforeReply = 0;
    std::vector<SimCommandRecord> m_commands;
    std::array<uint32_t, kEepromSize> m_writeCounts{};
    std::string m_eepromFile;
    int m_nEepromSaveError = 0;
    bool m_bIgnoreWrites = false;
    int m_nMisstoredAddress = -1;
    uint32_t m_nGoneAfterWrites = 0;
    uint32_t m_nWriteCommands = 0;
};
