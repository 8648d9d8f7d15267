// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/replay/ReplayBackend.h"

#include <chrono>

namespace {

// The device stays plugged this long after its last report: unplugged at
// once, it would take the reports the program has not read yet with it.
constexpr auto kUnplugAfterEnd = std::chrono::seconds(1);

// Every time given to the timeline comes from this steady clock, so setting the system time cannot
// move a report's due time.
uint64_t NowUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A descriptor that does not parse counts as unnumbered, the same rule the recording side uses
// when it drops the ID byte.
bool UsesReportIds(const std::vector<uint8_t>& descriptor) {
    HidDescriptor parsed;
    return ParseReportDescriptor(descriptor, parsed) && parsed.usesReportIds;
}

}  // namespace

// Stands for the recorded device in the simulated backend: it answers with the recorded identity,
// makes no reports itself and hands each command to the player until detached.
class RecordingPlayer::RecordedModel : public SimDeviceModel {
public:
    RecordedModel(const Recording& recording, RecordingPlayer* player)
        : m_name(recording.name),
          m_descriptor(recording.descriptor),
          m_attributes{recording.vendorId, recording.productId, 0},
          m_player(player) {}

    std::string Name() const override { return m_name; }
    std::vector<uint8_t> ReportDescriptor() const override { return m_descriptor; }
    HidAttributes Attributes() const override { return m_attributes; }
    uint32_t ReportRateHz() const override { return 0; }
    std::vector<uint8_t> MakeInputReport() override { return {}; }

    // The replies come from the player's thread when they are due.
    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) override {
        // Held through OnCommand, so Detach cannot return while a command is still inside the
        // player. The order is this mutex first, then the player's.
        std::lock_guard lock(m_mutex);
        if (m_player != nullptr) {
            m_player->OnCommand(report);
        }
        return {};
    }

    // A transport may keep the model after the player is gone.
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_player = nullptr;
    }

private:
    const std::string m_name;
    const std::vector<uint8_t> m_descriptor;
    const HidAttributes m_attributes;
    std::mutex m_mutex;
    RecordingPlayer* m_player;
};

RecordingPlayer::RecordingPlayer(const Recording& recording)
    : m_bReportIds(UsesReportIds(recording.descriptor)),
      m_model(std::make_shared<RecordedModel>(recording, this)),
      m_timeline(recording.reports) {}

RecordingPlayer::~RecordingPlayer() {
    // Must come before m_mutex is taken: a command holds the model's mutex while it waits for
    // m_mutex, so the reverse order could deadlock.
    m_model->Detach();
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    // Joined without m_mutex, which Run needs to take again before it can see m_bQuit. A player
    // never started has no thread to join.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void RecordingPlayer::Start(SendReport send, UnplugDevice unplug) {
    std::lock_guard lock(m_mutex);
    // A finished thread stays joinable until the destructor, so later calls neither restart the
    // replay nor move its time zero.
    if (m_thread.joinable()) {
        return;
    }
    m_send = std::move(send);
    m_unplug = std::move(unplug);
    m_timeline.Start(NowUs());
    m_thread = std::thread(&RecordingPlayer::Run, this);
}

std::shared_ptr<SimDeviceModel> RecordingPlayer::Model() const { return m_model; }

bool RecordingPlayer::Ended() {
    std::lock_guard lock(m_mutex);
    return m_bEnded;
}

std::vector<std::vector<uint8_t>> RecordingPlayer::Commands() {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void RecordingPlayer::OnCommand(std::span<const uint8_t> report) {
    {
        std::lock_guard lock(m_mutex);
        // Kept as received, ID byte included: without report IDs, 00 80 01 is stored whole while
        // the timeline gets 80 01.
        m_commands.emplace_back(report.begin(), report.end());
        // Our reports always start with the ID byte; the recording holds a
        // device without report IDs as its file carries them, without it.
        const std::span<const uint8_t> recorded =
            m_bReportIds || report.empty() ? report : report.subspan(1);
        m_timeline.Command(recorded, NowUs());
    }
    // The command may have changed what is due next, so Run has to work out its wait again.
    m_wake.notify_all();
}

void RecordingPlayer::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        if (m_timeline.Ended()) {
            // Commands arriving in this time do not cut it short; only m_bQuit does, and then the
            // thread leaves without unplugging or setting m_bEnded.
            if (!m_wake.wait_for(lock, kUnplugAfterEnd, [this] { return m_bQuit; })) {
                m_bEnded = true;
                lock.unlock();
                m_unplug();
            }
            return;
        }
        if (std::optional<std::vector<uint8_t>> report = m_timeline.TakeDue(NowUs())) {
            if (!m_bReportIds) {
                // Puts back the ID byte the recording lacks: 64 recorded bytes go out as 65.
                report->insert(report->begin(), 0);
            }
            // Sent without the lock: the transport may be taking a command
            // that waits for it.
            lock.unlock();
            m_send(*report);
            lock.lock();
            // m_bQuit and the timeline may have changed while unlocked, so both are checked again
            // before any wait.
            continue;
        }
        if (const std::optional<uint64_t> due = m_timeline.NextDueUs()) {
            const uint64_t now = NowUs();
            // Due at 5000 with now at 3500 waits 1500 µs; a time already past gives 0, where the
            // unsigned subtraction would wrap to a huge wait. An early wake only runs the loop
            // again.
            m_wake.wait_for(lock, std::chrono::microseconds(*due > now ? *due - now : 0));
        } else {
            // Nothing has a due time, so only a command or the destructor can move things on.
            m_wake.wait(lock);
        }
    }
}

// Attaches the device at once, so it can be listed before the replay runs; an empty phys gives
// "replay:device".
ReplayBackend::ReplayBackend(const Recording& recording, std::string recordingPath)
    : m_recordedBus(recording.bus),
      m_sRecordedPhys(recording.phys),
      m_sRecordingPath(std::move(recordingPath)),
      m_player(recording),
      m_id(m_simulated.Attach(m_player.Model(),
                              {"replay:" + (recording.phys.empty() ? std::string("device")
                                                                   : recording.phys)})) {}

ReplayBackend::~ReplayBackend() { m_simulated.Unplug(m_id); }

std::vector<HidDeviceInfo> ReplayBackend::EnumerateDevices() {
    std::vector<HidDeviceInfo> devices = m_simulated.EnumerateDevices();
    for (HidDeviceInfo& device : devices) {
        // Recorded again, the device names itself as it did the first time.
        device.bus = m_recordedBus;
        device.phys = m_sRecordedPhys;
    }
    return devices;
}

std::unique_ptr<HidDevice> ReplayBackend::Open(const std::string& path, int& osError) {
    std::unique_ptr<HidDevice> device = m_simulated.Open(path, osError);
    if (device) {
        // Recorded time starts at the first successful open, so no report falls due before a
        // program can read it. Both callbacks run on the player's thread.
        m_player.Start([this](const std::vector<uint8_t>& report) {
                           m_simulated.SendInputReport(m_id, report);
                       },
                       [this] { m_simulated.Unplug(m_id); });
    }
    return device;
}
