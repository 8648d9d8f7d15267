// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "UhidBridge.h"
#include "platform/hid/hidraw/HidrawBackend.h"
#include "recordings/RecordingBenches.h"

// A recording played behind uhid, the program finding and opening it through
// hidraw: the recorded device meets the kernel's HID stack. The recording
// starts to play when the kernel first opens the device, as the replay
// backend starts it at the first open. For the test guest only.
class UhidReplayBench : public ReplayBench {
public:
    explicit UhidReplayBench(const std::string& path) : ReplayBench(path), m_player(Recorded()) {
        if (!m_bridge.Plug(m_player.Model())) {
            ADD_FAILURE() << m_bridge.Phys() << ": " << m_bridge.Error();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (WaitForHidrawPath(m_bridge.Phys(), deadline).empty()) {
            ADD_FAILURE() << "no hidraw node for " << m_bridge.Phys();
        }
    }

    // No open may reach the player once it is gone.
    ~UhidReplayBench() override { m_bridge.Unplug(); }

    HidBackend& Backend() override { return m_hidraw; }
    RecordingPlayer& Player() override { return m_player; }

private:
    static std::string NextPhys() {
        static std::atomic<int> benches{0};
        return "vyrn-uhid-replay/" + std::to_string(getpid()) + "/" + std::to_string(++benches);
    }

    void StartPlaying() {
        m_player.Start([this](const std::vector<uint8_t>& report) { m_bridge.SendInputReport(report); },
                       [this] { m_bridge.Unplug(); });
    }

    UhidBridge m_bridge{NextPhys(), {}, [this] { StartPlaying(); }};
    RecordingPlayer m_player;  // ends before the bridge it sends to
    HidrawBackend m_hidraw;
};
