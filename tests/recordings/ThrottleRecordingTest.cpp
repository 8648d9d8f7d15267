// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RecordingBenches.h"
#include "ReplayedWalk.h"
#include "VyrnCalibration/ThrottleDialogFixture.h"

namespace {

const std::string kRecording = kRecordingsDir + "/throttle-calibration.rec";

using Axis = ThrottleModel::Axis;
using AxisMove = std::vector<std::pair<Axis, uint16_t>>;

// The throttle calibration walked as a user walks it: the moves of each
// step, then SPACE.
const std::vector<std::vector<AxisMove>> kWalk = {
    {},
    {{{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}},
     {{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}}},
    {{{Axis::SlewX, 0x8123}, {Axis::SlewY, 0x7EDC}}},
    {{{Axis::LeftLever, 0x0500}, {Axis::RightLever, 0x0480}, {Axis::Trim, 0xFE00}}},
    {{{Axis::LeftLever, 0xFA00}, {Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}}},
    {{{Axis::LeftLever, 0xE000}, {Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}}},
};

class ThrottleRecordingTest : public ThrottleDialogTest,
                              public ::testing::WithParamInterface<ReplayBenchKind> {
protected:
    ThrottleRecordingTest() : ThrottleDialogTest(GetParam().make(kRecording)) {}
    ReplayBench& Bench() { return static_cast<ReplayBench&>(*m_bench); }
};

INSTANTIATE_TEST_SUITE_P(Replay, ThrottleRecordingTest, ::testing::ValuesIn(ReplayBenchKinds()));

// Catches a replay that does not let the dialog see the recorded readings
// where the user saw them, or that loses or changes the commands of the
// calibration write: the replayed walk must send the recorded bytes and
// leave the same EEPROM written.
TEST_P(ThrottleRecordingTest, ReplayedCalibrationWritesTheRecordedBytes) {
    ASSERT_EQ(Bench().SpaceMarks().size(), kWalk.size());
    EXPECT_EQ(Bench().Recorded().productId, kThrottleProductId);
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    ExpectReplayedWalkWritesTheRecordedBytes<ThrottleModel>(
        Bench(), [&] { return m_dialog->lastSequence.load(); }, [&] { Space(); });
}

std::string OlderRecordingPath() {
    return (std::filesystem::temp_directory_path() /
            ("throttle-no-serial-request-" + std::to_string(getpid()) + ".rec"))
        .string();
}

// The recording as a tool that did not ask a throttle for its serial number
// made it: the request and the reply after it left out, in a file of its own.
std::string WriteOlderRecording() {
    std::istringstream in(ReadRecordingText(kRecording));
    const std::string path = OlderRecordingPath();
    std::ofstream out(path);
    bool bSkipReply = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("# > ") && line.find(" 01 04 03 80 ") != std::string::npos) {
            bSkipReply = true;
            continue;
        }
        if (bSkipReply && line.starts_with("E: ")) {
            bSkipReply = false;
            continue;
        }
        out << line << '\n';
    }
    return path;
}

class ThrottleOlderRecordingTest : public ThrottleDialogTest,
                                   public ::testing::WithParamInterface<ReplayBenchKind> {
protected:
    ThrottleOlderRecordingTest() : ThrottleDialogTest(GetParam().make(WriteOlderRecording())) {}
    ~ThrottleOlderRecordingTest() override { std::filesystem::remove(OlderRecordingPath()); }
    ReplayBench& Bench() { return static_cast<ReplayBench&>(*m_bench); }
};

INSTANTIATE_TEST_SUITE_P(Replay, ThrottleOlderRecordingTest,
                         ::testing::ValuesIn(ReplayBenchKinds()));

// Catches a recording that lacks the answer to the serial number request
// (one made before the tool asked) no longer replaying: the request, answered
// by nothing, must hold nothing up and lose no reading of the walk.
TEST_P(ThrottleOlderRecordingTest, ReplayedCalibrationWritesTheRecordedBytes) {
    ASSERT_EQ(Bench().SpaceMarks().size(), kWalk.size());
    std::vector<uint8_t> request(64, 0);
    request[0] = 1, request[1] = 4, request[2] = 3, request[3] = 0x80;
    ASSERT_EQ(std::ranges::count(Bench().RecordedCommands(), request), 0);
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    ExpectReplayedWalkWritesTheRecordedBytes<ThrottleModel>(
        Bench(), [&] { return m_dialog->lastSequence.load(); }, [&] { Space(); }, {request});
}

class ThrottleRecordingMaker : public ThrottleDialogTest {
protected:
    ThrottleRecordingMaker()
        : ThrottleDialogTest(
              std::make_unique<RecordingBench>(kRecording, "VyrnCalibration " VYRN_VERSION)) {}
    RecordingBench& Bench() { return static_cast<RecordingBench&>(*m_bench); }
};

// Makes data/throttle-calibration.rec from the throttle model:
//   recording_throttle_tests --gtest_also_run_disabled_tests --gtest_filter='*Make*'
// The pauses give the recording a user's pace (see kWalkPaceMs).
TEST_F(ThrottleRecordingMaker, DISABLED_MakeRecording) {
    Plug({.reportLength = 64, .reportRateHz = 50});
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    for (const std::vector<AxisMove>& step : kWalk) {
        for (const AxisMove& move : step) {
            for (const auto& [axis, reading] : move) {
                m_model->SetAxis(axis, reading);
            }
            const int64_t made = static_cast<int64_t>(m_model->ReportsSent());
            ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
            QTest::qWait(kWalkPaceMs);
        }
        Bench().MarkSpace(m_dialog->lastSequence);
        Space();
        QTest::qWait(kWalkPaceMs);
    }
    ASSERT_TRUE(WaitForCalibrationWrite());
    QTest::qWait(kWalkPaceMs);
    m_dialog.reset();
    EXPECT_EQ(Bench().WriteError(), 0);
}

}  // namespace
