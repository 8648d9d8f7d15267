#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/DeviceLink.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "simdevice/ThrottleModel.h"

// Stands in for a program's dialog: records what the hooks saw.
class TestLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~TestLink() override { CloseDevice(); }

    using DeviceLink::m_bPauseReader;
    using DeviceLink::m_bReaderPaused;
    using DeviceLink::m_nInBufLen;
    using DeviceLink::m_szDevicePath;

    struct Report {
        std::vector<uint8_t> buffer;
        uint32_t bytesRead;
    };

    std::vector<Report> Reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    std::vector<std::string> messages;
    std::vector<std::string> details;  // one per message, empty where no reason was known
    std::atomic<uint64_t> reportCount{0};
    std::atomic<uint64_t> sequenceGaps{0};  // ordinary reports that did not follow the one before
    std::atomic<bool> ackSeenInHook{false};
    std::atomic<int> readerStarts{0};
    std::atomic<uint64_t> reportsAtReaderStart{0};
    int readerStartsAtOpen = -1;
    std::optional<std::vector<uint8_t>> eepromRead;
    bool pauseHeldDuringEepromRead = false;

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
        if (m_bReaderPaused) {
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
    }
    void OnReaderStart() override {
        reportsAtReaderStart = reportCount.load();
        m_haveSequence = false;
        ++readerStarts;
    }
    void OnDeviceOpened() override { readerStartsAtOpen = readerStarts; }
    void OnEepromRead(std::span<const uint8_t> bytes) override {
        eepromRead.emplace(bytes.begin(), bytes.end());
        pauseHeldDuringEepromRead = m_bPauseReader && m_bReaderPaused;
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
    bool m_haveSequence = false;  // reader thread only
    uint32_t m_lastSequence = 0;
};

inline std::chrono::milliseconds ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// A throttle on the simulated backend and a link looking for it.
struct LinkFixture : ::testing::Test {
    // Plugs a throttle in; with rate 0 it sends ordinary reports only when
    // the test asks, so every report a test sees is one it made.
    void Plug(FirmwareOptions options = {.reportLength = 64, .reportRateHz = 0}) {
        throttle = std::make_shared<ThrottleModel>(options);
        id = backend.Attach(throttle);
    }

    // Plugs a throttle in and connects to it; returns once the reader thread waits for a report.
    void Connect(FirmwareOptions options = {.reportLength = 64, .reportRateHz = 0}) {
        Plug(options);
        link.DiscoverDevice();
        ASSERT_TRUE(link.IsConnected());
        if (options.reportRateHz == 0) {
            ASSERT_TRUE(WaitUntil([&] { return backend.GetCounters(id).readsWaiting == 1; }));
        }
    }

    SimDeviceCounters Counters() const { return backend.GetCounters(id); }

    SimHidBackend backend;
    TestLink link{backend, kThrottleVendorProductWord};
    std::shared_ptr<ThrottleModel> throttle;
    SimHidBackend::DeviceId id = -1;
};
