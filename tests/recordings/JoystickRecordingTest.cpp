// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "RecordingBenches.h"
#include "ReplayedWalk.h"
#include "VyrnJoystickCalibration/JoystickDialogFixture.h"

namespace {

const std::string kRecording = kRecordingsDir + "/joystick-calibration.rec";

// The joystick calibration walked as a user walks it: where the stick rests
// at each SPACE.
const struct {
    uint16_t x, y;
} kWalk[] = {
    {0x8010, 0x7FF0}, {0x8010, 0x3000}, {0xD000, 0x8000}, {0x8000, 0xC800}, {0x2000, 0x8000}};

class JoystickRecordingTest : public JoystickDialogTest,
                              public ::testing::WithParamInterface<ReplayBenchKind> {
protected:
    JoystickRecordingTest() : JoystickDialogTest(GetParam().make(kRecording)) {}
    ReplayBench& Bench() { return static_cast<ReplayBench&>(*m_bench); }
};

INSTANTIATE_TEST_SUITE_P(Replay, JoystickRecordingTest, ::testing::ValuesIn(ReplayBenchKinds()));

// Catches a replay that does not let the dialog see the recorded stick
// where the user saw it, or that loses or changes the commands of the
// calibration write: the replayed walk must send the recorded bytes and
// leave the same EEPROM written.
TEST_P(JoystickRecordingTest, ReplayedCalibrationWritesTheRecordedBytes) {
    ASSERT_EQ(Bench().SpaceMarks().size(), std::size(kWalk));
    EXPECT_EQ(Bench().Recorded().productId, kJoystickProductId);
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    ExpectReplayedWalkWritesTheRecordedBytes<JoystickModel>(
        Bench(), [&] { return m_dialog->lastSequence.load(); }, [&] { Space(); });
}

class JoystickRecordingMaker : public JoystickDialogTest {
protected:
    JoystickRecordingMaker()
        : JoystickDialogTest(
              std::make_unique<RecordingBench>(kRecording, "VyrnJoystickCalibration " VYRN_VERSION)) {}
    RecordingBench& Bench() { return static_cast<RecordingBench&>(*m_bench); }
};

// Makes data/joystick-calibration.rec from the joystick model:
//   recording_joystick_tests --gtest_also_run_disabled_tests --gtest_filter='*Make*'
// The pauses give the recording a user's pace (see kWalkPaceMs).
TEST_F(JoystickRecordingMaker, DISABLED_MakeRecording) {
    Plug({.reportLength = 64, .reportRateHz = 50});
    Start();
    ASSERT_TRUE(m_dialog->IsConnected());
    for (const auto& [x, y] : kWalk) {
        Stick(x, y);
        QTest::qWait(kWalkPaceMs);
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
