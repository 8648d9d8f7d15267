// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Benches for the recordings in data/: one that records a simulated device
// while a test walks a program through it, and one that stands the device
// recorded in a file in for it. A recording made here marks each SPACE of
// the walk with a comment naming the last report the dialog had taken, so
// that a replay can press SPACE at the same point of the recording.

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <functional>
#include <ostream>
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

// A recorded device played to a program. The transport is the bench's own:
// the replay backend here, the kernel's HID stack in the test guest.
class ReplayBench : public DeviceBench {
public:
    explicit ReplayBench(const std::string& path) : m_sText(ReadRecordingText(path)) {
        RecordingError error;
        EXPECT_TRUE(ParseRecording(m_sText, m_recording, error))
            << DescribeRecordingError(path, error);
    }

    // The recorded device is the only one there is.
    bool Plug(std::shared_ptr<SimDeviceModel>) override { return false; }
    bool Unplug() override { return false; }
    bool Replug(std::shared_ptr<SimDeviceModel> = nullptr) override { return false; }

    virtual RecordingPlayer& Player() = 0;

    const Recording& Recorded() const { return m_recording; }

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
};

class SimReplayBench : public ReplayBench {
public:
    explicit SimReplayBench(const std::string& path)
        : ReplayBench(path), m_replay(Recorded()) {}

    HidBackend& Backend() override { return m_replay; }
    RecordingPlayer& Player() override { return m_replay.Player(); }

private:
    ReplayBackend m_replay;
};

// A parameter of the tests that replay a recording: the name shows in the
// test's name.
struct ReplayBenchKind {
    const char* name;
    std::function<std::unique_ptr<ReplayBench>(const std::string& path)> make;
};

inline void PrintTo(const ReplayBenchKind& kind, std::ostream* os) {
    *os << kind.name;
}

// The benches of this test program: the replay backend, or in the test
// guest the kernel's HID stack. Each program links the one file that says.
std::vector<ReplayBenchKind> ReplayBenchKinds();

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
