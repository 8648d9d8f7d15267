// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/DeviceLink.h"

// Stands in for a program's dialog: records what the hooks saw.
class TestLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~TestLink() override {
        hookRelease.Set();
        CloseDevice();
    }

    using DeviceLink::m_bPauseReader;
    using DeviceLink::m_bReaderPaused;
    using DeviceLink::m_hDevice;
    using DeviceLink::m_hStopEvent;
    using DeviceLink::m_hStoppedEvent;
    using DeviceLink::m_nInBufLen;
    using DeviceLink::m_readerRead;
    using DeviceLink::m_szDevicePath;
    using DeviceLink::PauseReader;
    using DeviceLink::ResumeReader;

    // The reader takes no report: it holds off, or waits in its read with
    // nothing taken while a request is up.
    bool HeldOff() const { return m_bReaderPaused || m_readerRead.idle; }

    struct Report {
        std::vector<uint8_t> buffer;
        uint32_t bytesRead;
    };

    std::vector<Report> Reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // The data bytes of the replies to RequestEepromBytes, in order.
    std::vector<std::vector<uint8_t>> Requested() const {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

    std::vector<std::string> messages;
    std::vector<std::string> details;  // one per message, empty where no reason was known
    std::atomic<uint64_t> reportCount{0};
    std::atomic<uint64_t> sequenceGaps{0};  // ordinary reports that did not follow the one before
    std::atomic<bool> ackSeenInHook{false};
    std::atomic<int> readerStarts{0};
    std::atomic<int> goneCount{0};
    std::atomic<uint64_t> reportsAtReaderStart{0};
    int readerStartsAtOpen = -1;
    std::optional<std::vector<uint8_t>> eepromRead;
    bool pauseHeldDuringEepromRead = false;
    // While set, the capture step of the next report does not return until
    // hookRelease is set: a reader busy there cannot acknowledge a pause.
    std::atomic<bool> blockInHook{false};
    std::atomic<bool> blockedInHook{false};
    Event hookRelease{Event::ResetMode::Manual};

protected:
    void OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead) override {
        if (buffer.size() > kSequenceEnd && buffer[0] == 3) {
            uint32_t sequence = 0;
            for (size_t i = 0; i < 4; ++i) {
                sequence |= static_cast<uint32_t>(buffer[1 + i]) << (8 * i);
            }
            if (m_haveSequence && sequence != m_lastSequence + 1) {
                ++sequenceGaps;
            }
            m_haveSequence = true;
            m_lastSequence = sequence;
        }
        if (HeldOff()) {
            ackSeenInHook = true;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_reports.size() < kKeptReports) {
                m_reports.push_back(
                    {std::vector<uint8_t>(buffer.begin(), buffer.end()), bytesRead});
            }
        }
        ++reportCount;
        if (blockInHook) {
            blockedInHook = true;
            hookRelease.Wait(kWaitForever);
        }
    }
    void OnReaderStart() override {
        reportsAtReaderStart = reportCount.load();
        m_haveSequence = false;
        ++readerStarts;
    }
    void OnDeviceGone() override { ++goneCount; }
    void OnRequestedEepromBytes(std::span<const uint8_t> data) override {
        std::lock_guard lock(m_mutex);
        m_requested.emplace_back(data.begin(), data.end());
    }
    void OnDeviceOpened() override { readerStartsAtOpen = readerStarts; }
    void OnEepromRead(std::span<const uint8_t> bytes) override {
        eepromRead.emplace(bytes.begin(), bytes.end());
        pauseHeldDuringEepromRead = m_bPauseReader && HeldOff();
    }
    void ShowDebugMessage(const std::string& text, const std::string& detail) override {
        messages.push_back(text);
        details.push_back(detail);
    }

private:
    static constexpr size_t kSequenceEnd = 4;
    static constexpr size_t kKeptReports = 64;
    mutable std::mutex m_mutex;
    std::vector<Report> m_reports;
    std::vector<std::vector<uint8_t>> m_requested;
    bool m_haveSequence = false;  // reader thread only
    uint32_t m_lastSequence = 0;
};
