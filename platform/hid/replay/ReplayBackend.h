// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/HidDevice.h"
#include "platform/hid/Recording.h"
#include "platform/hid/replay/ReplayTimeline.h"
#include "platform/hid/sim/SimHidBackend.h"

// Plays a recording into a transport: the simulated backend here, the
// kernel's user-space HID driver in the VM tests. Model() is the device as
// the recording shows it (descriptor, identity, no reports of its own) to
// plug into the transport; the commands that reach it go to the timeline. On
// a thread of its own the player sends each input report when it is due, and
// unplugs the device a second after the recording has ended.
class RecordingPlayer {
public:
    // Sends one input report, report ID in byte 0.
    using SendReport = std::function<void(const std::vector<uint8_t>&)>;
    using UnplugDevice = std::function<void()>;

    explicit RecordingPlayer(const Recording& recording);
    ~RecordingPlayer();
    RecordingPlayer(const RecordingPlayer&) = delete;
    RecordingPlayer& operator=(const RecordingPlayer&) = delete;

    std::shared_ptr<SimDeviceModel> Model() const;

    // Starts the recording's clock now; later calls do nothing. The callbacks
    // run on the player's thread and must not call back into the player.
    void Start(SendReport send, UnplugDevice unplug);

    bool Ended();

    // Every command the device took, matched or not, report ID in byte 0.
    std::vector<std::vector<uint8_t>> Commands();

private:
    class RecordedModel;

    void OnCommand(std::span<const uint8_t> report);
    void Run();

    const bool m_bReportIds;  // reports carry their ID in the recording
    std::shared_ptr<RecordedModel> m_model;

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_wake;
    ReplayTimeline m_timeline;
    std::vector<std::vector<uint8_t>> m_commands;
    bool m_bEnded = false;
    bool m_bQuit = false;
    SendReport m_send;
    UnplugDevice m_unplug;
    std::thread m_thread;
};

// The recorded device standing in for a backend: listed alone, under
// "replay:" and its recorded physical path, from the moment the backend is
// made; its recording starts to play at the first open, and when it has
// ended the device is unplugged.
class ReplayBackend : public HidBackend {
public:
    // recordingPath names the recording in the options that replay it again.
    explicit ReplayBackend(const Recording& recording, std::string recordingPath = {});
    ~ReplayBackend() override;

    std::vector<HidDeviceInfo> EnumerateDevices() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override;
    std::vector<std::string> ReachOptions() const override {
        return {"--replay", m_sRecordingPath};
    }

    RecordingPlayer& Player() { return m_player; }

private:
    const uint16_t m_recordedBus;
    const std::string m_sRecordedPhys;
    const std::string m_sRecordingPath;
    SimHidBackend m_simulated;
    RecordingPlayer m_player;
    SimHidBackend::DeviceId m_id;
};
