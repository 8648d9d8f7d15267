#pragma once

// Benches for the recordings in data/: one that records a simulated device
// while a test walks a program through it, and one that stands the device
// recorded in a file in for it. A recording made here marks each SPACE of
// the walk with a comment naming the last report the dialog had taken, so
// that a replay can press SPACE at the same point of the recording.

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceBench.h"
#include "platform/hid/Recording.h"
#include "platform/hid/record/RecordingBackend.h"
#include "platform/hid/replay/ReplayBackend.h"
#include "platform/hid/sim/SimDeviceModel.h"
#include "simdevice/FirmwareModel.h"

inline const std::string kRecordingsDir = VYRN_RECORDINGS_DIR;
inline constexpr std::string_view kSpaceMark = "SPACE after report ";

// The pace of a walk that makes a recording: long enough that a replay's
// SPACE, pressed when the marked report arrives, lands before the next move
// of the recording even on a slow machine.
inline constexpr int kWalkPaceMs = 400;

class RecordingBench : public DeviceBench {
public:
    explicit RecordingBench(const std::string& path, const std::string& madeBy) {
        int osError = 0;
        m_recorder = RecordingBackend::Create(m_simulated.Backend(), path, madeBy, osError);
        EXPECT_TRUE(m_recorder) << path << ": " << osError;
    }

    HidBackend& Backend() override { return *m_recorder; }
    bool Plug(std::shared_ptr<SimDeviceModel> model) override {
        return m_simulated.Plug(std::move(model));
    }
    bool Unplug() override { return m_simulated.Unplug(); }
    bool Replug(std::shared_ptr<SimDeviceModel> newUnit = nullptr) override {
        return m_simulated.Replug(std::move(newUnit));
    }

    void MarkSpace(int64_t lastReport) {
        m_recorder->Comment(std::string(kSpaceMark) + std::to_string(lastReport));
    }
    int WriteError() const { return m_recorder->WriteError(); }

private:
    SimBench m_simulated;
    std::unique_ptr<RecordingBackend> m_recorder;
};

inline std::string ReadRecordingText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ReplayBench : public DeviceBench {
public:
    explicit ReplayBench(const std::string& path) : m_sText(ReadRecordingText(path)) {
        RecordingError error;
        m_bRead = ParseRecording(m_sText, m_recording, error);
        EXPECT_TRUE(m_bRead) << DescribeRecordingError(path, error);
        m_replay = std::make_unique<ReplayBackend>(m_recording);
    }

    HidBackend& Backend() override { return *m_replay; }
    // The recorded device is the only one there is.
    bool Plug(std::shared_ptr<SimDeviceModel>) override { return false; }
    bool Unplug() override { return false; }
    bool Replug(std::shared_ptr<SimDeviceModel> = nullptr) override { return false; }

    const Recording& Recorded() const { return m_recording; }
    RecordingPlayer& Player() { return m_replay->Player(); }

    // The commands of the recording, in order.
    std::vector<std::vector<uint8_t>> RecordedCommands() const {
        std::vector<std::vector<uint8_t>> commands;
        for (const RecordedReport& report : m_recording.reports) {
            if (report.direction == RecordedReport::Direction::Output) {
                commands.push_back(report.bytes);
            }
        }
        return commands;
    }

    // The reports after which the walk that made the recording pressed SPACE.
    std::vector<int64_t> SpaceMarks() const {
        std::vector<int64_t> marks;
        std::string_view text = m_sText;
        const std::string prefix = "# " + std::string(kSpaceMark);
        for (size_t at = text.find(prefix); at != text.npos; at = text.find(prefix, at + 1)) {
            const char* first = text.data() + at + prefix.size();
            int64_t mark = 0;
            std::from_chars(first, text.data() + text.size(), mark);
            marks.push_back(mark);
        }
        return marks;
    }

private:
    const std::string m_sText;
    Recording m_recording;
    bool m_bRead = false;
    std::unique_ptr<ReplayBackend> m_replay;
};

// Feeds commands to a fresh unit of a model and returns its EEPROM: what
// they leave written on a device.
template <class Model>
auto EepromAfter(const std::vector<std::vector<uint8_t>>& commands) {
    Model model(FirmwareOptions{.reportLength = 64, .reportRateHz = 0});
    for (const std::vector<uint8_t>& command : commands) {
        model.HandleOutputReport(command);
    }
    return model.Eeprom();
}
